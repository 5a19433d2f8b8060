// Drum kit: the layout, every pad's sample and pulse (a table), the bell zone over the ride, the
// sound on a touch's start and only then, several fingers at once, rapid taps, and the way in and out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/sound/effect_player.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "game/drums/jiazigu.h"
#include "game/menu/main_scene.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

// The kit as the screen must build it, written out here apart from the game's own table.
struct ExpectedPad {
    // Expected as both the normal and the pressed file, so a press does not swap the picture.
    const char* picture;
    float x, y;
    int tag;
    const char* sample;
    // Tag of the pad that must grow on a strike. It equals the row's own tag except for the bell
    // zone, where a strike on 55 pulses the ride, 5.
    int pulses;
    float tapX, tapY;  // a point where this pad is the topmost widget
};
// Row order matters: the layout test compares row i with the screen's child i + 3. The bell zone
// follows the ride at the same centre, so the ride's tap point is moved to x = 1200, clear of the
// zone's span from 1070 to 1150.
const ExpectedPad kPads[] = {
    {"openhhl.png", 110, 121, 0, "jzg/openhh.ogg", 0, 110, 121},
    {"closehhl.png", 148, 285, 1, "jzg/closehh.ogg", 1, 148, 285},
    {"kick1.png", 430, 142, 11, "jzg/kick.ogg", 11, 430, 142},
    {"kick2.png", 858, 142, 12, "jzg/kick.ogg", 12, 858, 142},
    {"snare.png", 635, 260, 10, "jzg/snare.ogg", 10, 635, 260},
    {"tom1.png", 411, 393, 6, "jzg/tom1.ogg", 6, 411, 393},
    {"tom2.png", 626, 477, 7, "jzg/tom2.ogg", 7, 626, 477},
    {"tom3.png", 880, 393, 8, "jzg/tom3.ogg", 8, 880, 393},
    {"floorr.png", 1180, 185, 9, "jzg/floor.ogg", 9, 1180, 185},
    {"crash1.png", 195, 470, 2, "jzg/crash1.ogg", 2, 195, 470},
    {"splash1.png", 480, 536, 3, "jzg/splash.ogg", 3, 480, 536},
    {"crash2.png", 780, 533, 4, "jzg/crash2.ogg", 4, 780, 533},
    {"ride.png", 1110, 480, 5, "jzg/ride.ogg", 5, 1200, 480},  // the rim, outside the bell zone
    {"chushigood.png", 1110, 480, 55, "jzg/bell.ogg", 5, 1110, 480},
};

class DrumKit : public ::testing::Test {
protected:
    // The initialisers depend on the member order: the log's name comes from the package path, and
    // the harness takes both. The view is created before the scene runs, and one frame passes
    // before the test body looks at the kit.
    DrumKit() : audioLog(package.path() + "-audio.jsonl"), harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
        harness.director().runWithScene(Jiazigu::createScene());
        harness.frame();
    }
    ~DrumKit() override { std::remove(audioLog.c_str()); }

    Jiazigu* kit() { return harness.screen<Jiazigu>(); }
    // Borrowed pointer: the scene owns the node, so don't keep it across a scene change. Callers
    // use it without a null check, so the tag must belong to a pad in the kit.
    engine::Node* pad(int tag) { return kit()->childByTag(tag).get(); }

    std::vector<std::string> plays() { return scenes::playedPaths(audioLog); }
    // Every pad and button at rest (scale 1, the bell zone at 20).
    void expectAllAtRest() {
        for (const auto& expected : kPads) {
            float rest = expected.tag == 55 ? 20.0f : 1.0f;
            EXPECT_FLOAT_EQ(pad(expected.tag)->scaleX(), rest) << expected.picture;
            EXPECT_FLOAT_EQ(pad(expected.tag)->scaleY(), rest) << expected.picture;
        }
    }

    // Declared before the log name and the harness because both are built from its path;
    // reordering these members would read the path before the package exists.
    TestPackage package;
    std::string audioLog;
    Harness harness;
};

TEST_F(DrumKit, BuildsBackgroundTopBarBackButtonAndFourteenPadsInOrder) {
    ASSERT_NE(kit(), nullptr);
    const auto& children = kit()->children();
    // Three fixed children plus 14 pads make 17. This is an assertion because the indexes below
    // would run past the end of a shorter list.
    ASSERT_EQ(children.size(), 3u + std::size(kPads));

    auto* background = dynamic_cast<engine::Picture*>(children[0].get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->shownName(), "back_ground.png");
    EXPECT_FLOAT_EQ(background->position().x, 640);
    EXPECT_FLOAT_EQ(background->position().y, 360);
    EXPECT_FLOAT_EQ(background->scaleX(), 1.6f);
    EXPECT_FLOAT_EQ(background->scaleY(), 1.5f);

    auto* topBar = dynamic_cast<engine::Picture*>(children[1].get());
    ASSERT_NE(topBar, nullptr);
    EXPECT_EQ(topBar->shownName(), "toulan.png");
    EXPECT_FLOAT_EQ(topBar->position().x, 640);
    EXPECT_FLOAT_EQ(topBar->position().y, 675);
    EXPECT_FLOAT_EQ(topBar->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(topBar->scaleY(), 1.6f);

    auto* back = dynamic_cast<engine::Button*>(children[2].get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->normalFile(), "back2.png");
    EXPECT_EQ(back->pressedFile(), "back22.png");
    EXPECT_EQ(back->disabledFile(), "");
    EXPECT_FLOAT_EQ(back->position().x, 1180);
    EXPECT_FLOAT_EQ(back->position().y, 680);

    for (std::size_t i = 0; i < std::size(kPads); ++i) {
        const ExpectedPad& expected = kPads[i];
        // The cast gives null when the child is of another type, so the check after it tests the
        // widget's kind as well as its place in the order.
        auto* button = dynamic_cast<engine::Button*>(children[i + 3].get());
        ASSERT_NE(button, nullptr) << expected.picture;
        EXPECT_EQ(button->normalFile(), expected.picture);
        EXPECT_EQ(button->pressedFile(), expected.picture);
        EXPECT_EQ(button->disabledFile(), "");
        EXPECT_FLOAT_EQ(button->position().x, expected.x) << expected.picture;
        EXPECT_FLOAT_EQ(button->position().y, expected.y) << expected.picture;
        EXPECT_EQ(button->tag(), expected.tag) << expected.picture;
        EXPECT_EQ(button->z(), 0) << expected.picture;
    }
    expectAllAtRest();
    // The bell zone covers 80 x 80 points on the ride's centre.
    engine::Rect bell = pad(55)->canvasBox();
    // At scale 20, a width of 80 points means the stretched picture is 4 points wide. Changing
    // either the picture or the scale changes the area that rings the bell.
    EXPECT_FLOAT_EQ(bell.x1 - bell.x0, 80);
    EXPECT_FLOAT_EQ(bell.y1 - bell.y0, 80);
}

TEST_F(DrumKit, EveryPadPlaysItsSampleOnceAndPulsesItsPad) {
    // The log keeps growing through the loop, so each strike is checked by one more entry than
    // before and by the last entry's path.
    std::size_t played = 0;
    for (const auto& expected : kPads) {
        SCOPED_TRACE(expected.picture);
        harness.tap(expected.tapX, expected.tapY);
        std::vector<std::string> now = plays();
        ASSERT_EQ(now.size(), played + 1);
        EXPECT_EQ(now.back(), expected.sample);
        played = now.size();

        // Half way through the pulse only the pulsed pad has grown (the bell zone stays at 20).
        harness.runUntil(harness.director().time() + 0.034);
        for (const auto& other : kPads) {
            float rest = other.tag == 55 ? 20.0f : 1.0f;
            // Compares with the pulsed tag, not the struck one: after a bell strike pad 5 must
            // have grown while 55 is still at 20.
            if (other.tag == expected.pulses) {
                EXPECT_GT(pad(other.tag)->scaleX(), 1.0f) << other.picture;
            } else {
                EXPECT_FLOAT_EQ(pad(other.tag)->scaleX(), rest) << other.picture;
            }
        }
        // Lets the pulse run out before the next pad is struck; otherwise the next round would
        // find two pads grown.
        harness.runUntil(harness.director().time() + 0.1);
        expectAllAtRest();
        // A scale of 1 could also be read from an action still running, so the pulse must be gone
        // from the pad too.
        EXPECT_EQ(pad(expected.pulses)->runningActions(), 0u);
    }
}

TEST_F(DrumKit, APadSoundsInTheFrameOfTheTouchsStartOncePerTouch) {
    // The four endings are: in place, on empty floor, off the canvas at x = -20, and on another
    // pad. The last one would show up a ride sound if sliding onto a pad struck it.
    struct Case {
        const char* what;
        float x, y;          // down
        float awayX, awayY;  // moved there, then up
        const char* sample;
    } cases[] = {
        {"snare held, lifted in place", 635, 260, 635, 260, "jzg/snare.ogg"},
        {"snare slid to the empty floor", 635, 260, 635, 40, "jzg/snare.ogg"},
        {"crash slid off the edge of the canvas", 195, 470, -20, 470, "jzg/crash1.ogg"},
        {"bell zone slid onto the ride rim", 1110, 480, 1200, 480, "jzg/bell.ogg"},
    };
    std::size_t before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        harness.director().touchBegan(0, {c.x, c.y});
        harness.frame();
        // Read straight after the frame that handled the touch, so the logged time can be compared
        // exactly; a sound put off to a later frame would carry a later time.
        const double struck = harness.director().time();
        std::vector<scenes::LoggedPlay> now = scenes::loggedPlays(audioLog);
        ASSERT_EQ(now.size(), before + 1);
        EXPECT_EQ(now.back().path, c.sample);
        EXPECT_DOUBLE_EQ(now.back().time, struck);
        // Held for 0.4 s, moved, lifted: the touch has sounded once and that is all.
        harness.runUntil(struck + 0.4);
        harness.director().touchMoved(0, {c.awayX, c.awayY});
        harness.frame();
        harness.director().touchEnded(0, {c.awayX, c.awayY});
        harness.runUntil(harness.director().time() + 0.2);
        // Compares the whole count, so a second sound from holding, moving or lifting fails here
        // whichever pad it came from.
        EXPECT_EQ(plays().size(), before + 1);
        before = plays().size();
        expectAllAtRest();
    }
}

TEST_F(DrumKit, ATouchThatStartsOffThePadsPlaysNothingWhereverItGoes) {
    // Starts on the same empty floor point as above, then moves to the snare's centre and lifts
    // there. The pad under the finger at the start decides, not the one under it later.
    harness.director().touchBegan(0, {635, 40});
    harness.frame();
    harness.director().touchMoved(0, {635, 260});
    harness.frame();
    harness.director().touchEnded(0, {635, 260});
    harness.runUntil(harness.director().time() + 0.2);
    EXPECT_TRUE(plays().empty());
    for (const auto& expected : kPads) EXPECT_EQ(pad(expected.tag)->runningActions(), 0u) << expected.picture;
}

TEST_F(DrumKit, AKeySoundsItsPadOnThePressNotTheRelease) {
    // X is the snare's key. The sound is checked while the key is still down, then again after a
    // repeat and the release, when the log must still hold one entry.
    harness.director().keyDown("X");
    harness.frame();
    const double pressed = harness.director().time();
    ASSERT_EQ(scenes::loggedPlays(audioLog).size(), 1u);
    EXPECT_EQ(scenes::loggedPlays(audioLog)[0].path, "jzg/snare.ogg");
    EXPECT_DOUBLE_EQ(scenes::loggedPlays(audioLog)[0].time, pressed);
    harness.director().keyDown("X", true);  // the system's auto-repeat of the held key
    harness.runUntil(pressed + 0.4);
    harness.director().keyUp("X");
    harness.frame();
    EXPECT_EQ(plays(), std::vector<std::string>{"jzg/snare.ogg"});
}

TEST_F(DrumKit, SeveralFingersSoundInTheSameFrame) {
    // The finger ids double as indexes into the points, so they must stay 0 to 3 in step with that
    // array.
    const int fingers[] = {0, 1, 2, 3};
    const engine::Vec2 points[] = {{430, 142}, {635, 260}, {148, 285}, {1110, 480}};
    for (int f : fingers) harness.director().touchBegan(f, points[f]);
    harness.frame();
    for (int f : fingers) harness.director().touchEnded(f, points[f]);
    harness.frame();
    // The expected order is the order in which the touches began, even though they share a frame.
    EXPECT_EQ(plays(),
              (std::vector<std::string>{"jzg/kick.ogg", "jzg/snare.ogg", "jzg/closehh.ogg", "jzg/bell.ogg"}));
    harness.runUntil(harness.director().time() + 0.2);
    expectAllAtRest();
}

TEST_F(DrumKit, RapidTapsEachSoundAndOverlappingPulsesEndAtRest) {
    for (int i = 0; i < 4; ++i) harness.tap(858, 142);  // a tap every two frames, well inside 0.1 s
    EXPECT_EQ(plays(), std::vector<std::string>(4, "jzg/kick.ogg"));
    // The last tap's pulse is still under way here, so the rest check below really sees
    // overlapping pulses end. A pulse that took the current scale as its rest size would leave the
    // pad larger than 1.
    EXPECT_GT(pad(12)->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(pad(11)->scaleX(), 1.0f);  // the other bass drum does not pulse
    harness.runUntil(harness.director().time() + 0.2);
    expectAllAtRest();
}

TEST_F(DrumKit, MenuDrumButtonOpensTheKitAndBackReturnsToTheMenu) {
    // This is the back button's position from the layout test. The extra frame after the tap gives
    // the scene change time to happen before the name is read.
    harness.tap(1180, 680);
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "MainScene");
    harness.tap(675, 375);
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "Jiazigu");
    EXPECT_NE(kit(), nullptr);
}

}  // namespace
