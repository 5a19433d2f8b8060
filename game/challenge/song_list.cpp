// Song-list line parsing and formatting (see song_list.h).
#include "game/challenge/song_list.h"

#include "game/app/text_helpers.h"

const std::vector<std::string>& songListFiles() {
    // The select screen opens with the first entry and pairs entry i with the picture "fenleibtn"
    // followed by i + 1, so reordering the names changes both.
    static const std::vector<std::string> files = {"liuxingyinyue.txt", "ershihuiyi.txt", "gudian.txt",
                                                   "dongman.txt", "minyue.txt"};
    return files;
}

std::string scoreFilePath(const std::string& file) {
    return std::string(kScoreFolder) + "/" + file;
}

std::vector<std::string> songListLines(const std::string& listText) {
    return split2(listText, "\n");
}

SongLine parseSongLine(const std::string& line) {
    SongLine song;
    // For example, "<2>-a.xml=Moon-" gives path "a.xml", name "Moon" and level "2".
    song.path = quwenben(line, "-", "=");
    song.name = quwenben(line, "=", "-");
    song.level = quwenben(line, "<", ">");
    return song;
}

std::vector<SongLine> parseSongList(const std::string& listText) {
    std::vector<SongLine> songs;
    for (const std::string& line : songListLines(listText)) songs.push_back(parseSongLine(line));
    return songs;
}

std::string formatSongLine(const SongLine& song) {
    // The "-" before the line feed closes the name; nextSongAfter recognises the played song's
    // line by it.
    return "<" + song.level + ">-" + song.path + "=" + song.name + "-\n";
}
