// The player's own songs in the game: the sixth category button shows the imported songs with the
// same rows as the five lists, says how to add one while the list is empty and what an import did,
// and an imported song played by the perfect player scores 100 with the melody's notes.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/store/files.h"
#include "engine/ui/label.h"
#include "engine/ui/table_view.h"
#include "game/app/session.h"
#include "game/app/song_file_chooser.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/my_songs.h"
#include "game/challenge/run_result.h"
#include "game/challenge/select_scene.h"
#include "scene_harness.h"
#include "tests/unit/midi_test_files.h"
#include "tools/perfect_player/perfect_play.h"

namespace {

constexpr int Q = 480;
constexpr float kMySongsX = 250, kMySongsY = 60;

// A melody with a held note, a triplet figure and an off-beat start, over a bass.
std::string melodyFile(const std::string& title) {
    miditest::Track head, melody, bass;
    head.name(title).tempo(0, 600000);
    const int pitches[] = {67, 64, 64, 65, 62, 62, 60, 64, 67};
    const int starts[] = {0, 480, 960, 1440, 1920, 2080, 2240, 2880, 3360};
    for (int k = 0; k < 9; ++k) melody.note(starts[k], k == 8 ? Q - 10 : 150, pitches[k]);
    bass.note(0, 4 * Q, 48, 1).note(4 * Q, 4 * Q, 43, 1);
    return miditest::file(1, Q, {head, melody, bass});
}

class MySongsScreens : public ::testing::Test {
protected:
    MySongsScreens() : harness(package.path()) {
        harness.director().setView(harness.director().createView("My Game"));
        leixing.clear();
        importNotice.clear();
        setSongFileChooser(nullptr);
    }
    ~MySongsScreens() override { setSongFileChooser(nullptr); }
    MySongImport import(const std::string& title) {
        const std::string path = harness.engine().files().writablePath() + "in.mid";
        std::ofstream(path, std::ios::binary) << melodyFile(title);
        return importMySong(harness.engine().files(), path, 0);
    }
    SelectScene* list() { return harness.screen<SelectScene>(); }
    std::string notice() {
        auto label = list() ? list()->childByNameAs<engine::Label>(SelectScene::kNoticeName) : nullptr;
        return label ? label->text() : "?";
    }

    scenes::TestPackage package;
    scenes::Harness harness;
};

TEST_F(MySongsScreens, TheSixthButtonShowsThePlayersSongs) {
    harness.director().runWithScene(SelectScene::createScene());
    harness.frame();
    ASSERT_TRUE(list()->childByName(SelectScene::kMySongsName));
    EXPECT_EQ(notice(), "");
    harness.tap(kMySongsX, kMySongsY);
    EXPECT_EQ(leixing, kMySongsList);
    EXPECT_TRUE(list()->names().empty());
    EXPECT_EQ(notice(), "把 .mid 文件拖到窗口上，或用 pianogame --import 文件.mid 导入乐曲");
    auto marker = list()->childByName(SelectScene::kChosenCategoryName);
    ASSERT_TRUE(marker);
    EXPECT_FLOAT_EQ(marker->position().y, kMySongsY);

    // Two imports; the list opens on the player's songs with what the last import did.
    ASSERT_TRUE(import("Song").imported);
    const MySongImport second = import("Song");
    ASSERT_TRUE(second.imported) << second.notice;
    importNotice = second.notice;
    harness.director().runWithScene(SelectScene::createScene());
    harness.frame();
    EXPECT_EQ(list()->names(), (std::vector<std::string>{"Song", "Song 2"}));
    EXPECT_EQ(notice(), second.notice);
    EXPECT_EQ(importNotice, "");
    // The same rows as the five lists: the first open, the second locked until the first is played.
    auto row = [&](int k) { return list()->table()->rowViewAt(k); };
    ASSERT_TRUE(row(0) && row(1));
    EXPECT_FALSE(row(0)->childByTag(SelectScene::kLockTag)->isVisible());
    EXPECT_TRUE(row(1)->childByTag(SelectScene::kLockTag)->isVisible());
    // Another list: the notice goes.
    harness.tap(kMySongsX, 460);
    EXPECT_EQ(notice(), "");
}

// A host with a file chooser (the browser): the player's list offers it by a tap on its notice, with
// words for a page; the other lists neither show nor open it.
TEST_F(MySongsScreens, AHostsFileChooserOpensFromTheNoticeOfThePlayersList) {
    int opened = 0;
    setSongFileChooser([&] { ++opened; });
    ASSERT_TRUE(import("Song").imported);
    harness.director().runWithScene(SelectScene::createScene());
    harness.frame();
    auto tap = list()->childByName(SelectScene::kChooserName);
    ASSERT_TRUE(tap);
    EXPECT_FALSE(tap->isVisible());
    harness.tap(640, 588);
    EXPECT_EQ(opened, 0);
    harness.tap(kMySongsX, kMySongsY);
    EXPECT_EQ(list()->names(), std::vector<std::string>{"Song"});
    EXPECT_EQ(notice(), "把 .mid 文件拖到页面上，或点这里选择文件导入乐曲");
    harness.tap(640, 588);
    EXPECT_EQ(opened, 1);
    harness.tap(kMySongsX, 460);
    EXPECT_EQ(notice(), "");
    harness.tap(640, 588);
    EXPECT_EQ(opened, 1);
    setSongFileChooser(nullptr);
    harness.director().runWithScene(SelectScene::createScene());
    harness.frame();
    EXPECT_FALSE(list()->childByName(SelectScene::kChooserName));
}

// A file the host copied under a name of its own: the player sees their file's name, while the
// written files are named after the copy, whatever the player's name holds.
TEST_F(MySongsScreens, ACopiedFileIsShownByThePlayersNameAndStoredByTheCopys) {
    const std::string path = harness.engine().files().writablePath() + "copy.mid";
    miditest::Track melody;
    melody.note(0, Q, 60).note(Q, Q, 62).note(2 * Q, Q, 64).note(3 * Q, Q, 65);
    std::ofstream(path, std::ios::binary) << miditest::file(0, Q, {melody});
    const MySongImport song = importMySong(harness.engine().files(), path, 0, "../My Tune.mid");
    ASSERT_TRUE(song.imported) << song.notice;
    EXPECT_EQ(song.song.name, "My Tune");
    EXPECT_EQ(song.song.file, "copy.xml");
    EXPECT_NE(song.notice.find("My Tune"), std::string::npos) << song.notice;
    std::ofstream(path, std::ios::binary) << "no notes";
    const MySongImport refused = importMySong(harness.engine().files(), path, 0, "Other.mid");
    EXPECT_FALSE(refused.imported);
    EXPECT_EQ(refused.notice.rfind("不能导入 Other.mid：", 0), 0u) << refused.notice;
}

TEST_F(MySongsScreens, AnImportedSongPlayedPerfectlyScores100WithTheMelodysNotes) {
    const MySongImport imported = import("Perfect");
    ASSERT_TRUE(imported.imported) << imported.notice;
    leixing = kMySongsList;
    lujing = imported.song.file;
    gequmingzi = imported.song.name;
    const std::string scorePath = songScorePath(harness.engine().files(), leixing, lujing);
    const ParsedScore score = parseScoreFile(harness.engine().files().read(scorePath));
    ASSERT_EQ(score.barCount, 2);
    harness.director().runWithScene(GameScene::createScene());  // built in frame 0
    const perfect_play::Plan plan = perfect_play::planTaps(score, scenes::kFrame, 0);
    std::vector<std::string> notes;
    for (const auto& tap : plan.taps) notes.push_back(tap.note);
    EXPECT_EQ(notes, (std::vector<std::string>{"g4", "e4", "e4", "f4", "d4", "d4", "c4", "e4", "g4"}));
    while (harness.sceneName() == "GameScene" && harness.director().frameCount() < 100000) {
        const long long next = harness.director().frameCount() + 1;
        for (std::size_t i = 0; i < plan.taps.size(); ++i) {
            const auto& tap = plan.taps[i];
            if (tap.tapFrame + 1 == next) harness.director().touchEnded(int(i) + 1, {tap.x, tap.y});
            if (tap.tapFrame == next) harness.director().touchBegan(int(i) + 1, {tap.x, tap.y});
        }
        harness.frame();
    }
    EXPECT_EQ(fenperfect, 9);
    EXPECT_EQ(mis, 0);
    EXPECT_EQ(runScore(fenperfect, fengood, fenqiangpai, mis), 100);
}

}  // namespace
