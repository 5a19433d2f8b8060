// Free play: the screen's build order, both keyboards' key layout, glides as finger moves (one
// finger, back and forth, two fingers sharing the count across keyboards, black keys, past C8),
// the arrows and the slider of each keyboard, chords, and the way in and out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/headless_sound.h"
#include "engine/core/log.h"
#include "engine/services/sound/effect_player.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "engine/ui/slider.h"
#include "game/keyboard/keyboard_layout.h"
#include "game/keyboard/tanzoumoshi.h"
#include "game/menu/main_scene.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;
using Keyboard = Tanzoumoshi::Keyboard;

class FreePlay : public ::testing::Test {
protected:
    // Besides the pictures and fonts, the package gets the folder 1111, which the key sample paths
    // start with. As in the initialiser list, the members must stay in the order package, log
    // name, harness, since each uses the ones before it.
    FreePlay()
        : package({}, {"", "fonts", "1111"}),
          audioLog(package.path() + "-audio.jsonl"),
          harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
        harness.director().runWithScene(Tanzoumoshi::createScene());
        harness.frame();
    }
    ~FreePlay() override { std::remove(audioLog.c_str()); }

    // Looks the screen up on each call, so it also works after the menu has opened a new one.
    // Pointers taken from it belong to the old scene and must not be kept over such a change.
    Tanzoumoshi* screen() { return harness.screen<Tanzoumoshi>(); }
    engine::Picture& strip(Keyboard k) { return *screen()->strip(k); }
    // The bottom of the keyboard's keys in strip coordinates. The upper strip's keys sit 310
    // points up, while both strips have y = 0.
    float y0(Keyboard k) { return k == Keyboard::Lower ? 0.0f : 310.0f; }
    // A canvas point on the lower part of white key i (below the black keys).
    engine::Vec2 whiteKey(Keyboard k, int i) {
        // White keys are 128 apart, so 64 is the middle, and 60 is below the black keys, which
        // begin at 128. Converting through the strip adds its scroll: E4 is key 23, so x = 23 *
        // 128 + 64 - 2304 = 704.
        return strip(k).toCanvas(whiteKeyPosition(i, y0(k)) + engine::Vec2{64, 60});
    }
    engine::Vec2 blackKey(Keyboard k, int i) {
        // Index i names the black key on the left edge of white key i, starting at i * 128 - 64.
        // F#4 is therefore 25, the index of G4, and not 24.
        return strip(k).toCanvas(blackKeyPosition(i, y0(k)) + engine::Vec2{60, 80});
    }
    // Tags 20001 to 20004 are the lower keyboard's arrows and 30001 to 30004 the upper one's. The
    // upper strip's first white key has tag 20001 as well, but as a child of the strip, so search
    // the screen here.
    engine::Button* arrow(int tag) { return screen()->childByTagAs<engine::Button>(tag).get(); }

    // Runs a frame after the input so that its effect can be checked at once. The move and release
    // helpers do the same, which also keeps two moves from sharing a frame.
    void down(int finger, engine::Vec2 p) {
        harness.director().touchBegan(finger, p);
        harness.frame();
    }
    void move(int finger, engine::Vec2 p) {
        harness.director().touchMoved(finger, p);
        harness.frame();
    }
    void up(int finger, engine::Vec2 p) {
        harness.director().touchEnded(finger, p);
        harness.frame();
    }
    void tap(engine::Vec2 p) { harness.tap(p.x, p.y); }
    // A negative distance moves left. The height is kept, so a glide stays on the lower part of
    // the white keys.
    static engine::Vec2 right(engine::Vec2 p, float dx) { return {p.x + dx, p.y}; }

    std::vector<std::string> plays() { return scenes::playedPaths(audioLog); }

    TestPackage package;
    std::string audioLog;
    Harness harness;
};

TEST_F(FreePlay, BuildsTheScreenInItsOrder) {
    ASSERT_NE(screen(), nullptr);
    struct Expected {
        const char* kind;
        const char* picture;
        float x, y;
        int z, tag;
    };
    // Listed in child order, with -1 as the tag of widgets that are not looked up by tag. The two
    // strips are told apart by their starting x: -2304 is the lower one, -3584 the upper.
    const Expected expected[] = {
        {"Picture", "start_top.png", 640, 660, 0, -1},
        {"Picture", "back_ground_b.png", 640, 460, 0, -1},
        {"Button", "back.png", 1200, 680, 1, -1},
        {"Picture", "navigator_bg.png", 640, 270, 1, -1},
        {"Slider", "scrollbar.png", 640, 270, 1, -1},
        {"Picture", "qintiao.png", -2304, 0, 1, -1},
        {"Picture", "qintiao.png", -3584, 0, 1, -1},
        {"Button", "left_arrow_up.png", 150, 270, 1, 20001},
        {"Button", "r_arrow_up.png", 240, 270, 1, 20002},
        {"Button", "f_arrow_up.png", 1040, 270, 1, 20003},
        {"Button", "ff_arrow_up.png", 1130, 270, 1, 20004},
        {"Picture", "navigator_bg.png", 640, 580, 1, -1},
        {"Button", "left_arrow_up.png", 150, 580, 18, 30001},
        {"Button", "r_arrow_up.png", 240, 580, 18, 30002},
        {"Button", "f_arrow_up.png", 1040, 580, 18, 30003},
        {"Button", "ff_arrow_up.png", 1130, 580, 18, 30004},
    };
    const auto& children = screen()->children();
    // Stops the test on a different count, since the loop below indexes the table by the child's
    // position.
    ASSERT_EQ(children.size(), std::size(expected));
    for (std::size_t i = 0; i < children.size(); ++i) {
        const engine::Node& node = *children[i];
        EXPECT_STREQ(node.kind(), expected[i].kind) << i;
        EXPECT_EQ(node.dumpPicture().value_or(""), expected[i].picture) << i;
        EXPECT_FLOAT_EQ(node.position().x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(node.position().y, expected[i].y) << i;
        EXPECT_EQ(node.z(), expected[i].z) << i;
        EXPECT_EQ(node.tag(), expected[i].tag) << i;
    }
    EXPECT_FLOAT_EQ(children[0]->scaleX(), 1.6f);
    EXPECT_FLOAT_EQ(children[3]->scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(children[4]->scaleX(), 0.8f);
    EXPECT_FLOAT_EQ(children[4]->scaleY(), 0.5f);
    // The slider starts at 50 although the strip is at -2304 of its -5120 range, which would be 45
    // percent. The two agree only once the slider is touched.
    EXPECT_EQ(screen()->slider()->percent(), 50);
    // The count rests at 1, not 0: it is the number of keys the next glide step lies from the
    // start of the touch.
    EXPECT_EQ(screen()->glideCount(), 1);
    EXPECT_EQ(arrow(20001)->pressedFile(), "left_arrow.png");
    EXPECT_EQ(arrow(30004)->pressedFile(), "ff_arrow_down.png");
}

TEST_F(FreePlay, BothKeyboardsLayOutEightyFiveKeysLabelsAndMarkers) {
    struct Panel {
        Keyboard keyboard;
        // First tags of the white and black keys, then the tag of the glide mark. A key's tag is
        // its base plus the white key index used for its position.
        int whiteTag, blackTag, markTag;
    } panels[] = {{Keyboard::Lower, 10001, 1000000, 40000}, {Keyboard::Upper, 20001, 2000000, 40001}};
    for (const Panel& p : panels) {
        engine::Picture& s = strip(p.keyboard);
        float base = y0(p.keyboard);
        int whites = 0, blacks = 0, labels = 0, markers = 0;
        for (const auto& child : s.children()) {
            auto* button = dynamic_cast<engine::Button*>(child.get());
            if (button && button->normalFile() == "white_up.png") ++whites;
            if (button && button->normalFile() == "black_up.png") ++blacks;
            if (dynamic_cast<engine::Label*>(child.get())) ++labels;
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            // The glide mark is a picture on the strip too, so its file name keeps it out of the
            // marker count.
            if (picture && picture->shownName() != "white_down.png") ++markers;
        }
        // Seven octaves of 7 white keys plus C8 make 50, and 7 times 5 black keys make 35. There
        // are 49 markers because C8 has a label but no marker.
        EXPECT_EQ(whites, 50);
        EXPECT_EQ(blacks, 35);
        EXPECT_EQ(labels, 50);
        EXPECT_EQ(markers, 49);

        struct Key {
            int tag;
            const char* name;
            float x, y, sx, sy;
            // White key i stands at i * 128; black key i stands 64 to the left of that and 128
            // higher. For A#7, i = 48 gives x = 6144 - 64 = 6080. The higher z keeps black keys
            // above the white ones.
            int z;
        } keys[] = {{p.whiteTag + 0, "c1", 0, base, 2.2f, 1.0f, 100},
                    {p.whiteTag + 23, "e4", 23 * 128, base, 2.2f, 1.0f, 100},
                    {p.whiteTag + 49, "c8", 49 * 128, base, 2.2f, 1.0f, 100},
                    {p.blackTag + 1, "c1m", 64, base + 128, 1.1f, 0.3f, 102},
                    {p.blackTag + 48, "a7m", 48 * 128 - 64, base + 128, 1.1f, 0.3f, 102}};
        for (const Key& k : keys) {
            auto key = s.childByTagAs<engine::Button>(k.tag);
            ASSERT_NE(key, nullptr) << k.name;
            EXPECT_EQ(key->name(), k.name);
            EXPECT_EQ(key->position(), (engine::Vec2{k.x, k.y})) << k.name;
            EXPECT_EQ(key->anchorPoint(), (engine::Vec2{0, 0})) << k.name;
            EXPECT_FLOAT_EQ(key->scaleX(), k.sx) << k.name;
            EXPECT_FLOAT_EQ(key->scaleY(), k.sy) << k.name;
            EXPECT_EQ(key->z(), k.z) << k.name;
        }
        // No black key exists left of C1 (0), between E and F (3 and 10), or between B and C (7
        // and 49), so those tags must be absent.
        for (int i : {0, 3, 7, 10, 49}) EXPECT_EQ(s.childByTag(p.blackTag + i), nullptr) << i;

        // Labels and markers share the key's point + (65, 40); the marker lies behind the label.
        std::vector<engine::Label*> labelNodes;
        std::vector<engine::Picture*> markerNodes;
        for (const auto& child : s.children()) {
            if (auto* label = dynamic_cast<engine::Label*>(child.get())) labelNodes.push_back(label);
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            // Here the mark is left out by its tag, so the list holds the 49 markers in key order
            // and can be indexed by white key.
            if (picture && child->tag() != p.markTag) markerNodes.push_back(picture);
        }
        ASSERT_EQ(labelNodes.size(), 50u);
        EXPECT_EQ(labelNodes[0]->text(), "C1");
        EXPECT_EQ(labelNodes[49]->text(), "C8");
        EXPECT_EQ(labelNodes[49]->position(), (engine::Vec2{49 * 128 + 65, base + 40}));
        EXPECT_EQ(labelNodes[0]->z(), 102);
        EXPECT_EQ(labelNodes[0]->textColor(), (engine::Color{0, 0, 0, 255}));
        EXPECT_EQ(labelNodes[0]->fontFile(), "Marker Felt.ttf");
        ASSERT_EQ(markerNodes.size(), 49u);
        EXPECT_EQ(markerNodes[0]->shownName(), "lan.png");
        EXPECT_EQ(markerNodes[21]->shownName(), "huang.png");
        EXPECT_EQ(markerNodes[48]->shownName(), "lv.png");
        EXPECT_EQ(markerNodes[48]->position(), (engine::Vec2{48 * 128 + 65, base + 40}));
        EXPECT_EQ(markerNodes[48]->z(), 101);

        engine::Picture* mark = screen()->glideMark(p.keyboard);
        EXPECT_EQ(mark->tag(), p.markTag);
        // Being a child of the strip, the mark scrolls with the keys, and its position can be
        // compared directly with a white key's position.
        EXPECT_EQ(mark->parent(), &s);
        EXPECT_FALSE(mark->isVisible());
        EXPECT_EQ(mark->z(), 101);
        EXPECT_EQ(mark->anchorPoint(), (engine::Vec2{0, 0}));
        EXPECT_FLOAT_EQ(mark->scaleX(), 2.2f);
    }
}

// Distance is measured from where the touch began. With count n, the next key sounds once the
// finger is more than n * 128 away, and the key is the start plus n. So 128 does nothing, 129
// plays F4 and raises the count to 2, and 257 plays G4 and raises it to 3.
TEST_F(FreePlay, GlideFromE4PlaysF4ThenG4AndReleaseHidesTheMark) {
    engine::Vec2 e4 = whiteKey(Keyboard::Lower, 23);
    engine::Picture* mark = screen()->glideMark(Keyboard::Lower);
    down(0, e4);
    move(0, right(e4, 128));  // not yet past one key
    EXPECT_FALSE(mark->isVisible());
    move(0, right(e4, 129));
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->position(), whiteKeyPosition(24, 0));
    move(0, right(e4, 257));
    EXPECT_EQ(mark->position(), whiteKeyPosition(25, 0));
    EXPECT_EQ(screen()->glideCount(), 3);
    up(0, right(e4, 257));
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(screen()->glideCount(), 1);
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/e4.mp3", "1111/f4.mp3", "1111/g4.mp3"}));
}

// The step left plays D4 and raises the count to 2, so the next step needs more than 256 in either
// direction. At -20 nothing happens; at 260 the key is 23 + 2 = 25, G4. F4 is skipped because the
// count does not start again on a change of direction.
TEST_F(FreePlay, GlideLeftThenRightContinuesTheCount) {
    engine::Vec2 e4 = whiteKey(Keyboard::Lower, 23);
    down(0, e4);
    move(0, right(e4, -129));
    move(0, right(e4, -20));  // back towards the start: nothing
    move(0, right(e4, 260));
    up(0, right(e4, 260));
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/e4.mp3", "1111/d4.mp3", "1111/g4.mp3"}));
}

TEST_F(FreePlay, TwoFingersOnBothKeyboardsShareOneGlideCount) {
    engine::Vec2 e4 = whiteKey(Keyboard::Lower, 23);
    down(0, e4);
    move(0, right(e4, 129));
    move(0, right(e4, 257));
    ASSERT_EQ(screen()->glideCount(), 3);

    engine::Vec2 e5 = whiteKey(Keyboard::Upper, 30);  // in view on the upper keyboard
    down(1, e5);
    // The first finger left the count at 3, so this finger needs more than 3 * 128 = 384 for its
    // first step. At 385 it lands three keys on, 30 + 3 = 33, which is A5.
    move(1, right(e5, 384));
    EXPECT_FALSE(screen()->glideMark(Keyboard::Upper)->isVisible());
    move(1, right(e5, 385));
    engine::Picture* upperMark = screen()->glideMark(Keyboard::Upper);
    EXPECT_TRUE(upperMark->isVisible());
    EXPECT_EQ(upperMark->position(), whiteKeyPosition(33, 310));
    EXPECT_EQ(screen()->glideCount(), 4);

    up(1, right(e5, 385));  // any end resets the count and hides both marks
    EXPECT_FALSE(upperMark->isVisible());
    EXPECT_FALSE(screen()->glideMark(Keyboard::Lower)->isVisible());
    EXPECT_EQ(screen()->glideCount(), 1);
    // The first finger's late release must add no sound, although the count was already reset
    // under it.
    up(0, right(e4, 257));
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/e4.mp3", "1111/f4.mp3", "1111/g4.mp3", "1111/e5.mp3",
                                                 "1111/a5.mp3"}));
}

TEST_F(FreePlay, AMoveOnABlackKeyPlaysNothingMore) {
    engine::Vec2 f4m = blackKey(Keyboard::Lower, 25);
    down(0, f4m);
    // On a white key, 300 points would be enough for a glide step in either direction. Here the
    // count must stay at 1 and the mark hidden.
    move(0, right(f4m, 300));
    move(0, right(f4m, -300));
    up(0, right(f4m, -300));
    EXPECT_EQ(plays(), std::vector<std::string>{"1111/f4m.mp3"});
    EXPECT_EQ(screen()->glideCount(), 1);
    EXPECT_FALSE(screen()->glideMark(Keyboard::Lower)->isVisible());
}

TEST_F(FreePlay, TheClearMarginBesideABlackKeyBelongsToTheWhiteKey) {
    // High on F4, left of the F#4 key's body but inside its picture's box.
    engine::Vec2 beside = strip(Keyboard::Lower).toCanvas(blackKeyPosition(25, 0) + engine::Vec2{12, 80});
    tap(beside);
    tap(blackKey(Keyboard::Lower, 25));
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/f4.mp3", "1111/f4m.mp3"}));
}

TEST_F(FreePlay, GlideStepsPastC8PlayAndShowNothingButStillCount) {
    // One tap scrolls by 1280, so two taps reach -4864 and a full third step would overshoot. The
    // strip stops at -5120, where the 50 keys (6400 points) end at the right edge of a 1280-point
    // view.
    for (int i = 0; i < 4; ++i) tap(arrow(20004)->position());
    ASSERT_FLOAT_EQ(strip(Keyboard::Lower).position().x, -5120);
    engine::Vec2 b7 = whiteKey(Keyboard::Lower, 48);
    engine::Picture* mark = screen()->glideMark(Keyboard::Lower);
    down(0, b7);
    move(0, right(b7, 129));
    EXPECT_EQ(mark->position(), whiteKeyPosition(49, 0));
    // Step 2 from key 48 asks for key 50, past the last index, 49. The count still rises, so the
    // following step needs more than 384, while the mark stays on C8.
    move(0, right(b7, 257));  // there is no key after C8
    EXPECT_EQ(screen()->glideCount(), 3);
    EXPECT_EQ(mark->position(), whiteKeyPosition(49, 0));
    move(0, right(b7, 385));
    EXPECT_EQ(screen()->glideCount(), 4);
    up(0, right(b7, 385));
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/b7.mp3", "1111/c8.mp3"}));
}

// The cases run in sequence, each starting from the positions the last one left. The outer arrows
// scroll by 1280 and the inner ones by 128, which is 25 and 2.5 percent of the slider. Fractions
// are dropped at each step: 50, 52, 27, 24, 49. That is why the slider ends on 49 although the
// strip is back at its start.
TEST_F(FreePlay, UpperArrowsMoveOnlyTheUpperStripLowerArrowsAlsoTheSlider) {
    struct Case {
        int tag;
        float lower, upper;
        int percent;
    } cases[] = {
        {30001, -2304, -2304, 50}, {30002, -2304, -2176, 50}, {30003, -2304, -2304, 50},
        {30004, -2304, -3584, 50}, {20003, -2432, -3584, 52}, {20001, -1152, -3584, 27},
        {20002, -1024, -3584, 24}, {20004, -2304, -3584, 49},
    };
    for (const Case& c : cases) {
        tap(arrow(c.tag)->position());
        EXPECT_FLOAT_EQ(strip(Keyboard::Lower).position().x, c.lower) << c.tag;
        EXPECT_FLOAT_EQ(strip(Keyboard::Upper).position().x, c.upper) << c.tag;
        EXPECT_EQ(screen()->slider()->percent(), c.percent) << c.tag;
    }
    EXPECT_TRUE(plays().empty());
}

// Arrows act when the finger is lifted on them, unlike keys, which sound on the touch. Lifting
// elsewhere is reported as a cancel, which the log line at the end confirms.
TEST_F(FreePlay, AnArrowReleasedAwayFromItselfDoesNothing) {
    engine::Vec2 at = arrow(20004)->position();
    down(0, at);
    move(0, {640, 400});
    up(0, {640, 400});
    EXPECT_FLOAT_EQ(strip(Keyboard::Lower).position().x, -2304);
    EXPECT_EQ(screen()->slider()->percent(), 50);
    EXPECT_NE(harness.engine().log().lines().find("TOUCH_EVENT_CANCELED"), std::string::npos);
}

TEST_F(FreePlay, TheSlidersFirstTouchMovesTheLowerStripFromItsStart) {
    engine::Slider* slider = screen()->slider();
    // The thumb is at the middle of the slider because the percent is 50 at the start. The point
    // is converted to canvas coordinates since the slider is scaled and moved.
    engine::Vec2 thumb =
        slider->toCanvas({slider->contentSize().width / 2, slider->contentSize().height / 2});
    down(0, thumb);
    EXPECT_EQ(slider->percent(), 50);
    // Touching the thumb without moving it already places the strip at 50 percent of -5120, which
    // is -2560. That is a jump of 256 from its starting place.
    EXPECT_FLOAT_EQ(strip(Keyboard::Lower).position().x, -2560);
    // Both x = 2000 and x = -50 lie outside the slider, so the percent must stop at 100 and 0 and
    // the strip at its two ends.
    move(0, {2000, thumb.y});
    EXPECT_EQ(slider->percent(), 100);
    EXPECT_FLOAT_EQ(strip(Keyboard::Lower).position().x, -5120);
    move(0, {-50, thumb.y});
    up(0, {-50, thumb.y});
    EXPECT_EQ(slider->percent(), 0);
    EXPECT_FLOAT_EQ(strip(Keyboard::Lower).position().x, 0);
    EXPECT_FLOAT_EQ(strip(Keyboard::Upper).position().x, -3584);
}

TEST_F(FreePlay, TenFingersPlayAChordThatKeepsSounding) {
    std::vector<engine::Vec2> fingers;
    // Every second white key from 18 on the lower strip and from 28 on the upper one. With the
    // strips at their starting places, the canvas x runs from 64 to 1088 in both rows, so the ten
    // keys are all in view and all different.
    for (int i = 0; i < 5; ++i) fingers.push_back(whiteKey(Keyboard::Lower, 18 + 2 * i));
    for (int i = 0; i < 5; ++i) fingers.push_back(whiteKey(Keyboard::Upper, 28 + 2 * i));
    for (std::size_t f = 0; f < fingers.size(); ++f) harness.director().touchBegan(int(f), fingers[f]);
    harness.frame();
    EXPECT_EQ(plays().size(), 10u);
    // The voice count is available on the headless device's mixer, so the test stops here if the
    // harness runs with another sound device.
    auto* device = dynamic_cast<engine::HeadlessSoundDevice*>(harness.engine().effects().device());
    ASSERT_NE(device, nullptr);
    // All ten are released before time moves on, so a voice that ended with its touch would be
    // missing from the count below.
    for (std::size_t f = 0; f < fingers.size(); ++f) harness.director().touchEnded(int(f), fingers[f]);
    harness.runUntil(harness.director().time() + 0.5);
    // Lifting the fingers stops nothing: all ten notes still sound half a second later.
    EXPECT_EQ(device->mixer().voicesInUse(), 10u);
}

TEST_F(FreePlay, BackButtonReturnsToTheMenuWhoseFreePlayButtonComesBack) {
    harness.tap(1200, 680);
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "MainScene");
    // The menu's free play button. The strip position and glide count read afterwards come from
    // the newly opened screen, which must start from the same values as the first one.
    harness.tap(600, 225);
    harness.frame();
    ASSERT_EQ(harness.sceneName(), "Tanzoumoshi");
    EXPECT_FLOAT_EQ(strip(Keyboard::Lower).position().x, -2304);
    EXPECT_EQ(screen()->glideCount(), 1);
}

}  // namespace
