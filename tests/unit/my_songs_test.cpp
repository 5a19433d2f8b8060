// The player's own songs: a MIDI file imported into the writable folder's list with its score and
// source, names renamed on a clash, the files the lists read, and every refused file changing
// nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/services/store/files.h"
#include "game/challenge/my_songs.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_list.h"
#include "tests/unit/midi_test_files.h"

namespace {

namespace fs = std::filesystem;
using miditest::Track;

// Imports MIDI files through importMySong into a temporary writable folder, then reads back what
// the song lists, score paths and saved files say. The fixture makes a fresh folder for each test
// and joins it with the real package assets, so clashes with package songs are tested against the
// real lists. midi() and write() put input files in a folder beside the writable one, which keeps
// them out of writableFiles(), the snapshot used to show that a refused import changes nothing.
constexpr int Q = 480;

class MySongs : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder;
        // whatever an earlier run with the same id left is removed first.
        dir_ = fs::temp_directory_path() / ("pianogame-mysongs-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // Makes only the input folder. The writable one is not created here, which is why
        // writableFiles() has to cope with it being absent.
        fs::create_directories(dir_ / "in");
        files_ = std::make_unique<engine::Files>(PIANO_ASSETS_DIR, (dir_ / "writable").string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A MIDI file in the test's folder: a title track and a melody of `pitches` in quarters.
    std::string midi(const std::string& name, const std::string& title, const std::vector<int>& pitches) {
        // Title and tempo go in a track of their own, so the melody is track 2. No meter is
        // written, and the tests rely on 4/4 being assumed: 8 quarters are reported as 2 bars.
        Track head, melody;
        if (!title.empty()) head.name(title);
        head.tempo(0, 500000);
        for (std::size_t k = 0; k < pitches.size(); ++k)
            melody.note(static_cast<int>(k) * Q, Q - 10, pitches[k]);
        return write(name, miditest::file(1, Q, {head, melody}));
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / "in" / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is handed to the importer.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Every file of the writable folder with its bytes.
    std::map<std::string, std::string> writableFiles() const {
        std::map<std::string, std::string> found;
        if (!fs::exists(dir_ / "writable")) return found;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "writable")) {
            if (!e.is_regular_file()) continue;
            std::string bytes;
            engine::readWholeFile(e.path().string(), bytes);
            // Paths relative to the folder serve as keys, so comparing two snapshots shows files
            // added, removed, renamed or changed in content.
            found[fs::relative(e.path(), dir_ / "writable").string()] = bytes;
        }
        return found;
    }

    fs::path dir_;
    // Held by pointer because the folder it needs is known only once SetUp has run.
    std::unique_ptr<engine::Files> files_;
};

TEST_F(MySongs, ImportWritesScoreSourceAndListLineAndSaysSo) {
    // Track 0 leaves the choice of the lead to the importer; the notice must name track 2, the one
    // track with notes.
    const MySongImport first =
        importMySong(*files_, midi("Ode to Joy.mid", "Ode", {64, 64, 65, 67, 67, 65, 64, 62}), 0);
    ASSERT_TRUE(first.imported) << first.notice;
    EXPECT_EQ(first.notice, "已导入《Ode》：2 小节，lv 4，旋律第 2 音轨");
    const std::vector<SongLine> list = parseSongList(songListText(*files_, kMySongsList));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Ode");
    EXPECT_EQ(list[0].path, "ode_to_joy.xml");
    EXPECT_EQ(list[0].level, "lv 4");
    // The list line holds a bare file name, and songScorePath turns it into the path in the
    // writable folder.
    const std::string scorePath = songScorePath(*files_, kMySongsList, "ode_to_joy.xml");
    EXPECT_EQ(scorePath, files_->writablePath() + "mysongs/ode_to_joy.xml");
    EXPECT_EQ(parseScoreFile(files_->read(scorePath)).barCount, 2);
    EXPECT_NE(files_->read(files_->writablePath() + "mysongs/ode_to_joy.song").find("name:   Ode\n"),
              std::string::npos);

    // The same file again, and a file named after a package song: renamed, both in one list.
    const MySongImport again = importMySong(*files_, midi("Ode to Joy.mid", "Ode", {60, 62, 64}), 0);
    ASSERT_TRUE(again.imported) << again.notice;
    const MySongImport star = importMySong(*files_, midi("star.mid", "小星星", {60, 60, 67, 67}), 0);
    ASSERT_TRUE(star.imported) << star.notice;
    const std::vector<SongLine> three = parseSongList(songListText(*files_, kMySongsList));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[1].name, "Ode 2");
    EXPECT_EQ(three[1].path, "ode_to_joy_2.xml");
    // Shown name and file name are settled separately: this title clashes with a package song and
    // gets a 2, while star.xml keeps its name. New lines go to the end of the list.
    EXPECT_EQ(three[2].name, "小星星 2");
    EXPECT_EQ(three[2].path, "star.xml");
    // The five lists still read from the package, unchanged.
    EXPECT_EQ(songListText(*files_, "liuxingyinyue.txt"), files_->read("liuxingyinyue.txt"));
    EXPECT_EQ(songScorePath(*files_, "gudian.txt", "huanlesong.xml"), "gangxml/huanlesong.xml");
}

TEST_F(MySongs, NamesClashingWithAnyListOrEndingOneAreRenamed) {
    const std::vector<std::string> taken = {"小星星", "Ode", "Ode 2"};
    EXPECT_EQ(unclashedName("欢乐", taken, {}), "欢乐");
    EXPECT_EQ(unclashedName("小星星", taken, {}), "小星星 2");
    // Counting goes on past numbers already in use: Ode and Ode 2 are both taken, so the next is
    // 3.
    EXPECT_EQ(unclashedName("Ode", taken, {}), "Ode 3");
    // Within the list, no name may end another: the result screen looks lines up by their ends.
    EXPECT_EQ(unclashedName("星星", {}, {"小星星"}), "星星 2");
    // The same rule the other way round: here the listed name is the ending of the new one.
    EXPECT_EQ(unclashedName("大星星", {}, {"星星"}), "大星星 2");
}

TEST_F(MySongs, ARefusedFileSaysWhyAndChangesNothing) {
    // One good import first, so that there is a list, a score and a source that a refused file
    // could damage.
    ASSERT_TRUE(importMySong(*files_, midi("first.mid", "First", {60, 62}), 0).imported);
    const auto before = writableFiles();
    Track t;
    t.note(0, Q, 60);
    const std::string good = miditest::file(0, Q, {t});
    struct Case {
        std::string file, bytes, notice;
    };
    // The SMPTE case sets the top bit of the division, which marks frame-based time. The cut file
    // declares 13 bytes: 4 for the note-on, 5 for the note-off with its two-byte gap, and 4 for
    // the end marker; three are then taken off. The long file keeps its events but declares 1000
    // bytes, and substr(8) drops the old chunk name and length.
    const std::vector<Case> cases = {
        {"patterns.mid", miditest::file(2, Q, {t}),
         "不能导入 patterns.mid：format 2 MIDI files (independent patterns) cannot be imported, only formats "
         "0 and 1"},
        {"smpte.mid", miditest::header(0, 1, 0xE250) + t.chunk(),
         "不能导入 smpte.mid：the file counts time in SMPTE frames; only ticks per quarter note can be "
         "imported"},
        {"cut.mid", good.substr(0, good.size() - 3),
         "不能导入 cut.mid：track 1's length (13 bytes) runs past the end of the file"},
        {"long.mid", miditest::header(0, 1, Q) + "MTrk" + miditest::bigEndian(1000, 4) + t.chunk().substr(8),
         "不能导入 long.mid：track 1's length (1000 bytes) runs past the end of the file"},
        {"drums.mid", miditest::file(0, Q, {Track().note(0, Q, 36, 9)}),
         "不能导入 drums.mid：the file holds only drums, no notes to play"},
    };
    for (const Case& c : cases) {
        const MySongImport outcome = importMySong(*files_, write(c.file, c.bytes), 0);
        EXPECT_FALSE(outcome.imported) << c.file;
        EXPECT_EQ(outcome.notice, c.notice);
        // Checked after each case against the one snapshot, so a change shows up at the file that
        // caused it.
        EXPECT_EQ(writableFiles(), before) << c.file;
    }
    // This path was never written, so the failure comes from reading the file and not from its
    // content.
    const MySongImport missing = importMySong(*files_, (dir_ / "in" / "none.mid").string(), 0);
    EXPECT_EQ(missing.notice, "不能导入 none.mid：文件读不出来");
    EXPECT_EQ(writableFiles(), before);
}

TEST_F(MySongs, AListLineNamingAnythingButAScoreFileReadsNothing) {
    // An empty path is the answer for a line that climbs out of the songs folder, and equally for
    // the absolute path below.
    EXPECT_EQ(songScorePath(*files_, kMySongsList, "../store.sqlite"), "");
    EXPECT_EQ(songScorePath(*files_, kMySongsList, "/etc/passwd"), "");
}

}  // namespace
