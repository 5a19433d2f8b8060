// Song-list files: one song per line, "<" level ">" "-" path "=" name "-", each line ending in a
// line feed. Used by the song list screen and the result screen. Plain functions, any thread.
#pragma once

#include <string>
#include <vector>

struct SongLine {
    std::string path;   // score file inside "gangxml/": quwenben(line, "-", "=")
    std::string name;   // shown name and key-value store key: quwenben(line, "=", "-")
    std::string level;  // level label: quwenben(line, "<", ">")
};

// The five category list files, in the order of the category buttons.
const std::vector<std::string>& songListFiles();

// The package folder of the challenge score files; a song line's path names a file inside it.
inline constexpr const char* kScoreFolder = "gangxml";
// The package path of the score file `file`: "gangxml/" followed by `file` as it stands.
std::string scoreFilePath(const std::string& file);

// The lines of a list text: split2 on line feed (a final line feed adds no line; an empty line
// inside the text is a line of its own).
std::vector<std::string> songListLines(const std::string& listText);

// The three fields of one line, cut with quwenben. A line lacking a marker still gives fields:
// with these one-byte markers a missing start marker gives the whole line.
SongLine parseSongLine(const std::string& line);

// Every line of a list text, parsed, in order.
std::vector<SongLine> parseSongList(const std::string& listText);

// The line a list file holds for a song, line feed included: "<" level ">-" path "=" name "-\n".
std::string formatSongLine(const SongLine& song);
