// The player's own songs ("我的乐曲"): MIDI files imported into a list of the writable folder, its
// score files and song sources beside it, never in the package. Plain functions on the files
// service, main thread (the import reads and writes files).
#pragma once

#include <string>
#include <vector>

#include "game/challenge/midi_import.h"

namespace engine {
class Files;
}  // namespace engine

// The list's name, as `leixing` holds it while the list is chosen and as the run table keeps it.
inline constexpr const char* kMySongsList = "wodeyuequ.txt";
// The folder inside the writable folder that holds the list file, score files and sources.
inline constexpr const char* kMySongsFolder = "mysongs/";

// The text of the list `listFile`: the my-songs list from the writable folder, the five others
// from the package. Missing: empty.
std::string songListText(const engine::Files& files, const std::string& listFile);

// Where the play scene reads the score file `file` of a song of the list `listFile`: the my-songs
// folder for that list, the package's "gangxml/" for the five others.
std::string songScorePath(const engine::Files& files, const std::string& listFile, const std::string& file);

// `name`, renamed where it clashes with a name of `taken` or, within `sameList`, ends one of them or
// is ended by one (the result screen finds a song's line by its name and "-"): "NAME 2", "NAME 3".
std::string unclashedName(const std::string& name, const std::vector<std::string>& taken,
                          const std::vector<std::string>& sameList);

struct MySongImport {
    bool imported = false;
    MidiImport song;     // what was imported (name, file, bars, lead track, report)
    std::string notice;  // one line for the player: what was imported, or why not
};

// Imports the MIDI file at `midiPath` (the lead from `track`, from 1, or 0 for the melody): reads
// it, turns it into a song source, compiles it, and writes its score file, its source and its
// line at the end of the list, the list last. The name is the file's title (its first track's
// name) or else the file's name, renamed on a clash with any song of the six lists. A refused file
// changes nothing. `shownName`, when not empty, is the file's name as the player knows it (a file the
// host copied to a path of its own): the notice, the song's name and its origin use it, while the
// written files are still named after `midiPath`.
MySongImport importMySong(const engine::Files& files, const std::string& midiPath, int track,
                          const std::string& shownName = "");
