// Checks the challenge songs of the package: every list line parses, every score file loads into
// two equal voices the play scene can use, names are unique, and assets/ is exactly what the score
// compiler makes of assets-src/songs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/app/notes.h"
#include "game/app/text_helpers.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_list.h"
#include "tools/scorec/song_compiler.h"

namespace {

namespace fs = std::filesystem;

std::string readAsset(const std::string& relative) {
    std::ifstream in(fs::path(PIANO_ASSETS_DIR) / relative, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(ScorePackage, ListFilesAreWellFormed) {
    std::map<std::string, std::string> nameOwner;
    for (const std::string& listFile : songListFiles()) {
        SCOPED_TRACE(listFile);
        const std::string text = readAsset(listFile);
        ASSERT_FALSE(text.empty()) << "every category has songs";
        EXPECT_EQ(text.back(), '\n') << "every line, the last one too, ends with a line feed";
        EXPECT_EQ(text.find('\r'), std::string::npos);
        for (const std::string& line : songListLines(text)) {
            const SongLine song = parseSongLine(line);
            EXPECT_FALSE(song.path.empty()) << line;
            EXPECT_FALSE(song.name.empty()) << line;
            EXPECT_FALSE(song.level.empty()) << line;
            EXPECT_EQ(song.name.find('-'), std::string::npos) << line;
            // The cuts land on the fields only when the line is exactly the list format.
            EXPECT_EQ(formatSongLine(song), line + "\n");
            const auto [it, fresh] = nameOwner.emplace(song.name, listFile);
            EXPECT_TRUE(fresh) << "name " << song.name << " also in " << it->second;
        }
    }
}

TEST(ScorePackage, ScoreFilesLoadIntoTwoEqualVoices) {
    int scores = 0;
    for (const std::string& listFile : songListFiles()) {
        for (const SongLine& song : parseSongList(readAsset(listFile))) {
            SCOPED_TRACE(listFile + ": " + song.path);
            ++scores;
            const fs::path path = fs::path(PIANO_ASSETS_DIR) / "gangxml" / song.path;
            ASSERT_TRUE(fs::is_regular_file(path));
            const std::string raw = readAsset("gangxml/" + song.path);
            const std::string text = jiemi(raw);
            ASSERT_EQ(text.size(), raw.size()) << "descrambling must not stop at a NUL";
            ASSERT_EQ(split2(text, "</part>").size(), 2u);
            const ParsedScore score = parseScore(text);
            ASSERT_GT(score.barCount, 0);
            EXPECT_EQ(score.backingBars.size(), score.leadBars.size());
            const float barMs = score.barInterval * 1000.0f;
            EXPECT_GT(score.headerValue, 0.0f);
            for (std::size_t b = 0; b < score.leadBars.size(); ++b) {
                for (const Voice* voice : {&score.leadBars, &score.backingBars}) {
                    if (b >= voice->size()) continue;
                    const Bar& bar = (*voice)[b];
                    float chain = 0;  // the time the notes before the bar's last one take
                    for (std::size_t n = 0; n < bar.size(); ++n) {
                        const std::string name = noteName(bar[n]);
                        if (voice == &score.leadBars) {
                            EXPECT_TRUE(name.empty() || !laneName(name).empty())
                                << "bar " << b + 1 << ": lead note \"" << name << "\" has no lane";
                        } else {
                            EXPECT_TRUE(name.empty() || isNoteName(name))
                                << "bar " << b + 1 << ": backing note \"" << name << "\"";
                        }
                        EXPECT_GE(noteGap(bar[n]), 0.0f);
                        if (n + 1 < bar.size()) chain += noteGap(bar[n]);
                    }
                    EXPECT_LT(chain, barMs) << "bar " << b + 1 << ": its notes run into the next bar";
                }
            }
        }
    }
    EXPECT_GE(scores, 25);
}

// The result screen unlocks the next song by finding "name-" and a line feed in the list text and
// cutting the lines after it; in every list that must lead from each song to the one below it.
TEST(ScorePackage, EachSongLeadsToTheNextOfItsList) {
    for (const std::string& listFile : songListFiles()) {
        const std::string text = readAsset(listFile);
        const std::vector<SongLine> songs = parseSongList(text);
        for (std::size_t i = 0; i < songs.size(); ++i) {
            const std::string rest = quwenben(text, songs[i].name + "-\n", "\n");
            const std::string next = i + 1 < songs.size() ? songs[i + 1].name : std::string();
            EXPECT_EQ(quwenben(rest, "=", "-"), next) << listFile << ": after " << songs[i].name;
            EXPECT_EQ(quwenben(rest, "-", "="), i + 1 < songs.size() ? songs[i + 1].path : std::string());
        }
    }
}

// Each list runs from its easiest song to its hardest by the compiler's difficulty measure (and
// its levels with it), and no backing chord rises above the tune: the compiler warns of both.
TEST(ScorePackage, ListsRunFromEasiestToHardestWithTheBackingUnderTheTune) {
    scorec::Library library;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::buildLibrary(std::string(PIANO_SOURCE_DIR) + "/assets-src/songs", library, problems));
    for (const std::string& warning : library.warnings) ADD_FAILURE() << warning;
    for (std::size_t i = 1; i < library.songs.size(); ++i) {
        const scorec::Library::Entry& before = library.songs[i - 1];
        const scorec::Library::Entry& song = library.songs[i];
        if (song.list == before.list) {
            EXPECT_GE(song.difficulty, before.difficulty) << song.source;
        }
    }
    EXPECT_GE(library.songs.size(), 25u);
}

// The README's song table says where each song comes from: one row per song in list order, with
// its name, level and origin line as the source gives them.
TEST(ScorePackage, TheReadmesSongTableIsTheSources) {
    scorec::Library library;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::buildLibrary(std::string(PIANO_SOURCE_DIR) + "/assets-src/songs", library, problems));
    std::ifstream in(std::string(PIANO_SOURCE_DIR) + "/README.md");
    std::vector<std::string> rows;  // the table's rows after its header and rule
    bool inSongs = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSongs = line == "## The songs";
        if (inSongs && line.rfind("| ", 0) == 0 && line.rfind("| list ", 0) != 0) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), library.songs.size());
    std::map<std::string, int> places;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const scorec::Library::Entry& song = library.songs[i];
        const int place = ++places[song.list];
        EXPECT_NE(rows[i].find(" | " + std::to_string(place) + " | " + song.name + " | " + song.level +
                               " | " + song.origin + " |"),
                  std::string::npos)
            << rows[i] << " (expected " << song.source << ")";
    }
}

TEST(ScorePackage, PackageIsTheCompilersOutput) {
    scorec::Library library;
    std::vector<scorec::Problem> problems;
    const bool built =
        scorec::buildLibrary(std::string(PIANO_SOURCE_DIR) + "/assets-src/songs", library, problems);
    for (const scorec::Problem& p : problems) ADD_FAILURE() << p.text();
    ASSERT_TRUE(built);
    for (const std::string& difference : scorec::compareLibrary(library, PIANO_ASSETS_DIR)) {
        ADD_FAILURE() << difference << " (run tools/songs/build.sh)";
    }
}

}  // namespace
