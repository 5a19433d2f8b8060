// The score site from its sources: each score source ("NN_name.score") names a song source whose
// lead voice it shows, with its title, key, bars and lyrics; the site is the rendered pages, the
// manifest "site.json" and a static index "korvel/image1.php" for one base address.
//
//   # comment
//   title:  送别
//   key:    C4                             where "1" sits: the tonic (c d e f g a b, optionally # or
//                                          b) and the octave of the undotted 1 (C4 = middle C),
//                                          which must be the one the library's rule gives (see
//                                          ruleTonicPitch in jianpu.h)
//   melody: liuxingyinyue/02_songbie.song  under the songs folder
//   bars:   1-16                           optional, 1-based and inclusive
//   lyrics: 长 亭 _ 外 ...                  optional, may repeat; one syllable per note, "_" holds the one
//   before
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/scoresite/jianpu.h"

namespace scoresite {

struct ScoreSource {
    std::string file;  // for messages
    std::string name;  // the page files' stem: the source's file name without "NN_" and ".score"
    std::string title, key, melody;  // key without its octave ("C", "Bb")
    int tonic = 0;                   // the pitch of the undotted 1, MIDI numbering
    int firstBar = 1, lastBar = 0;
    std::vector<std::string> lyrics;
};

// Parses a score source. False with "FILE:LINE: message" in `error`.
bool parseScoreSource(const std::string& file, const std::string& text, ScoreSource& source,
                      std::string& error);

// Builds the score in numbered notation, reading its melody from `songsDir`.
bool buildScore(const ScoreSource& source, const std::string& songsDir, Jianpu& score, std::string& error);

// The folder under the site root that holds the pages ("pages/NAME_N.jpg").
inline constexpr const char* kPagesFolder = "pages";

// Every file of the site by its path under the site root (pages as JPEG bytes).
struct Site {
    std::map<std::string, std::string> files;
    std::vector<std::string> report;  // one line per score: title, bars, pages
};

// Renders every "*.score" under `scoresDir` (in file-name order) with `fontFile`; the index is
// written for `base`. A score needing more than three pages is refused.
bool buildSite(const std::string& scoresDir, const std::string& songsDir, const std::string& fontFile,
               const std::string& base, Site& site, std::string& error);

}  // namespace scoresite
