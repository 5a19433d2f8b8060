// The play scene's running display on the worked example and the fixed clock: the count-in's
// pictures, the progress at known points, the score and combo after each judgement, the miss mark,
// the flash of a key pressed with no note, and the computer key beside each falling note.
#include <gtest/gtest.h>

#include "challenge_fixture.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/notes.h"
#include "game/app/session.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/play_hud.h"
#include "scene_harness.h"

namespace {

class PlayHudTest : public ::testing::Test {
protected:
    PlayHudTest() : audioLog(package.path() + "-audio.jsonl"), harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
        package.addScore("fixture.xml", challenge::workedExample());
        lujing = "fixture.xml";
        gequmingzi = "小星星";
        harness.director().runWithScene(GameScene::createScene());  // built before frame 1
    }
    ~PlayHudTest() override {
        std::filesystem::remove(audioLog);
        gequmingzi.clear();
    }

    GameScene* game() { return harness.screen<GameScene>(); }
    template <class Node>
    std::shared_ptr<Node> named(const char* name) {
        return game()->childByNameAs<Node>(name);
    }
    std::string text(const char* name) { return named<engine::Label>(name)->text(); }
    bool shown(const char* name) {
        auto node = game()->childByName(name);
        return node && node->isVisible();
    }
    // Runs to the end of frame `frame` (frame k ends at k / 60 s).
    void runTo(long long frame) {
        while (harness.director().frameCount() < frame) harness.frame();
    }
    // A finger comes down on `point` with frame `frame` and is lifted with the next.
    void tapIn(long long frame, engine::Vec2 point) {
        runTo(frame - 1);
        harness.director().touchBegan(1, point);
        harness.frame();
        harness.director().touchEnded(1, point);
        harness.frame();
    }

    challenge::Package package;
    std::string audioLog;
    scenes::Harness harness;
};

TEST_F(PlayHudTest, CountInThenProgressFromTheFirstBarToTheResult) {
    EXPECT_EQ(text(PlayHud::kSongName), "小星星");
    // Bars of 1.0 s from 4.0 s; the last bar-clock call at 7.0 s, the result at 9.0 s: five bars'
    // worth of progress, the wait for the result counting as two.
    struct Point {
        double seconds;
        const char* countIn;  // the count-in picture shown, "" for none
        float progress;
    };
    const Point points[] = {{0.5, "count_ready.png", 0.0f},
                            {1.5, "count_3.png", 0.0f},
                            {2.5, "count_2.png", 0.0f},
                            {3.5, "count_1.png", 0.0f},
                            {4.1, "count_go.png", 0.02f},
                            {4.5, "", 0.1f},
                            {5.5, "", 0.3f},
                            {7.0, "", 0.6f},
                            {8.0, "", 0.8f},
                            {8.95, "", 0.99f}};
    for (const Point& p : points) {
        harness.runUntil(p.seconds);
        SCOPED_TRACE(p.seconds);
        auto countIn = named<engine::Picture>(PlayHud::kCountIn);
        EXPECT_EQ(countIn->isVisible() ? countIn->shownName() : "", p.countIn);
        EXPECT_NEAR(game()->hudForTest().progressForTest(), p.progress, 1e-4);
        EXPECT_FLOAT_EQ(named<engine::Picture>(PlayHud::kProgress)->scaleX(),
                        game()->hudForTest().progressForTest());
    }
    runTo(539);  // the last frame before the result: one frame short of the end
    EXPECT_NEAR(game()->hudForTest().progressForTest(), 1.0f - 1.0f / 300, 1e-4);
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "TiShi");
}

TEST_F(PlayHudTest, ScoreAndComboAfterEachJudgementAndAMarkWhereANoteFellUntouched) {
    // The notes appear in frames 240 (c4), 255 (e4), 270 (g4) and 300 (c5m) and cross y = 310
    // 93 frames later.
    EXPECT_EQ(text(PlayHud::kScore), "0");
    struct Step {
        long long frame;
        engine::Vec2 key;  // {0, 0}: no tap, just run to the frame
        const char* score;
        int combo;  // 0: no combo shown
    };
    const Step steps[] = {
        {330, {268, 200}, "0", 0},  // c5m at y 586: early
        {333, {189, 60}, "50", 0},  // c4 perfect: one hit is no combo yet
        {348, {489, 60}, "66", 2},  // e4 perfect: 2 of 3
        {391, {0, 0}, "50", 0},     // g4 fell untouched at 6.5 s: 2 of 4, the combo broken
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        if (s.key.x > 0)
            tapIn(s.frame, s.key);
        else
            runTo(s.frame);
        EXPECT_EQ(text(PlayHud::kScore), s.score);
        EXPECT_EQ(shown(PlayHud::kCombo), s.combo > 0);
        if (s.combo > 0) {
            EXPECT_EQ(text(PlayHud::kCombo), std::to_string(s.combo));
        }
    }
    auto mark = named<engine::Picture>(PlayHud::kMissMark);
    ASSERT_TRUE(mark);
    EXPECT_FLOAT_EQ(mark->position().x, 800.0f);  // g's lane
    EXPECT_EQ(mark->shownName(), "miss_mark.png");
    harness.runUntil(harness.director().time() + 0.7);
    EXPECT_FALSE(named<engine::Picture>(PlayHud::kMissMark));
}

TEST_F(PlayHudTest, AKeyPressedWithNoNoteFlashesAndPlaysNothing) {
    harness.runUntil(4.1);  // c4 falls in its lane, nothing in f's
    std::ofstream(audioLog, std::ios::trunc);
    harness.director().touchBegan(1, {639, 60});
    harness.frame();
    auto flash = named<engine::Picture>(PlayHud::kKeyFlash);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->shownName(), "key_flash.png");
    const engine::Rect key = game()->childByName("f")->canvasBox(), lit = flash->canvasBox();
    EXPECT_FLOAT_EQ(lit.x0, key.x0);
    EXPECT_FLOAT_EQ(lit.y1, key.y1);
    harness.director().touchEnded(1, {639, 60});
    harness.runUntil(harness.director().time() + 0.2);
    EXPECT_FALSE(named<engine::Picture>(PlayHud::kKeyFlash));
    EXPECT_TRUE(challenge::readAudioLog(audioLog).empty());
    EXPECT_EQ(fenperfect + fengood + fenqiangpai + mis, 0);
    EXPECT_EQ(text(PlayHud::kScore), "0");
}

// While a computer keyboard plays, each falling note carries the key that plays it, and a finger
// on the screen takes the caps away again.
TEST_F(PlayHudTest, FallingNotesShowTheirComputerKeyWhileTheKeyboardIsInUse) {
    auto keysOnNotes = [&] {
        std::vector<std::string> letters;
        for (const auto& note : game()->liveNotesForTest()) {
            auto cap = note->childByName("noteKey");
            if (!cap || !cap->isVisible()) continue;
            letters.push_back(std::dynamic_pointer_cast<engine::Label>(cap->children().front())->text());
        }
        return letters;
    };
    harness.runUntil(4.3);  // c4 and e4 falling
    EXPECT_TRUE(keysOnNotes().empty());
    harness.director().keyDown("J");  // no note of its own: nothing judged
    harness.frame();
    harness.director().keyUp("J");
    EXPECT_EQ(keysOnNotes(), (std::vector<std::string>{"A", "D"}));
    harness.runUntil(5.1);  // g4 and c5m came while the keyboard was in use
    EXPECT_EQ(keysOnNotes(), (std::vector<std::string>{"A", "D", "G", "W"}));
    harness.tap(1000, 500);
    EXPECT_TRUE(keysOnNotes().empty());
}

}  // namespace
