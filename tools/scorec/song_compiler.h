// The score compiler's package side: the readable print-out of a score file and the whole
// library (every source of the five lists into the score files and list files of the package).
// One source is read and compiled by game/challenge/song_source.h. Used by the scorec program and
// the tests; single-threaded, no global state.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/challenge/song_source.h"

namespace scorec {

// A score file in readable form: header, interval, bar counts, and every note of every bar as
// NAME:GAP ("r" for a rest), one bar per line, for inspecting a packaged score.
std::string printScore(const std::string& scoreFileBytes);

// The whole library: every source under songsDir/<list>/NN_<stem>.song for the five lists.
struct Library {
    // Package files by path relative to the assets folder: "gangxml/<file>" and "<list>.txt".
    std::map<std::string, std::string> files;
    // Every song, list by list in list order, with its difficulty.
    struct Entry {
        std::string list, source, name, level, origin;
        double difficulty = 0;
        std::string measure;  // the difficulty and what it is made of, for the print-out
    };
    std::vector<Entry> songs;
    // Register clashes, lists out of difficulty or level order, empty lists.
    std::vector<std::string> warnings;
};

// Compiles every source. Refuses (returns false, appends problems, leaves `library` incomplete) a
// library with any refused source, a misnamed or misplaced source, or names or files used twice.
bool buildLibrary(const std::string& songsDir, Library& library, std::vector<Problem>& problems);

// Writes the library into assetsDir: each file through a temporary file renamed over the old one,
// unchanged files left alone, score files in assetsDir/gangxml that the library does not make
// removed. Returns false with a message in `error` on a write failure.
bool writeLibrary(const Library& library, const std::string& assetsDir, std::vector<std::string>& report,
                  std::string& error);

// Compares the library with the files in assetsDir (including stray score files). Returns the
// differences, one line each; empty when the package is exactly the compiler's output.
std::vector<std::string> compareLibrary(const Library& library, const std::string& assetsDir);

}  // namespace scorec
