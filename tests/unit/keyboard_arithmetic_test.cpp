// The keyboard's arithmetic: the arrows at both ends of the strip with their snaps, the slider's
// rounding and clamping, the slider-to-strip rule, and the glide's choice of the next key.
#include "game/keyboard/keyboard_arithmetic.h"

#include <gtest/gtest.h>

#include "game/keyboard/keyboard_panel.h"

namespace {

// The arrow tests hand arrowMove a strip position and a slider value and check both parts of the
// result, because the two follow separate rules. The strip moves in pixels, 128 for a step and
// 1280 for a page, with its ends at 0 and -5120. The slider moves by 2.5 or 25 in whole percent,
// held to 0 to 100. A page stops at the end, while a step may overshoot it. The remaining tests
// pin the percent-to-pixel conversion and the distance a finger must travel before glideTarget
// names a key.
TEST(KeyboardArrows, MoveStripAndSliderByTheirRules) {
    struct Case {
        const char* what;
        Arrow arrow;
        StripState before;
        bool hasSlider;
        StripState after;
    };
    // One percent is 51.2 pixels of strip. A step back from 1 % therefore passes the left end,
    // -51.2 + 128 = 76.8, and a step forward from 99 % passes the right one, -5068.8 - 128 =
    // -5196.8.
    const float at12 = stripXForPercent(12), at1 = stripXForPercent(1), at99 = stripXForPercent(99);
    // The slider's sum is cut towards zero and then clamped: 50 - 2.5 gives 47, 50 + 2.5 gives 52.
    // When a page snaps, the slider takes the end's value instead of its own sum: 60 + 25 would be
    // 85, but the row expects 100. An arrow that moves nothing leaves the slider alone even where
    // it disagrees with the strip.
    const Case cases[] = {
        {"page back at 0 moves nothing, no snap", Arrow::PageBack, {0, 50}, true, {0, 50}},
        {"step back at 0 moves nothing", Arrow::StepBack, {0, 50}, true, {0, 50}},
        {"page back from 12 % snaps to 0", Arrow::PageBack, {at12, 12}, true, {0, 0}},
        {"step back from 1 %: -1.5 truncates to -1, clamped", Arrow::StepBack, {at1, 1}, true, {76.8f, 0}},
        {"page back after that overshoot snaps", Arrow::PageBack, {76.8f, 0}, true, {0, 0}},
        {"step forward from 50 gives 52", Arrow::StepForward, {-2304, 50}, true, {-2432, 52}},
        {"step back from 50 gives 47", Arrow::StepBack, {-2304, 50}, true, {-2176, 47}},
        {"step back from 3 gives 0", Arrow::StepBack, {-2304, 3}, true, {-2176, 0}},
        {"step back from 2 gives 0", Arrow::StepBack, {-2304, 2}, true, {-2176, 0}},
        {"step forward from 99 clamps at 100", Arrow::StepForward, {-2304, 99}, true, {-2432, 100}},
        {"page back", Arrow::PageBack, {-2560, 50}, true, {-1280, 25}},
        {"page back lands on 0 exactly, no snap", Arrow::PageBack, {-1280, 25}, true, {0, 0}},
        {"page back clamps the slider", Arrow::PageBack, {-2560, 10}, true, {-1280, 0}},
        {"page forward", Arrow::PageForward, {-2304, 50}, true, {-3584, 75}},
        {"page forward from -35 x 128 snaps to the end", Arrow::PageForward, {-4480, 60}, true, {-5120, 100}},
        {"page forward at the end moves nothing", Arrow::PageForward, {-5120, 80}, true, {-5120, 80}},
        {"step forward at the end moves nothing", Arrow::StepForward, {-5120, 80}, true, {-5120, 80}},
        {"step forward from 99 % overshoots the end",
         Arrow::StepForward,
         {at99, 99},
         true,
         {at99 - 128, 100}},
        {"page forward after that overshoot snaps", Arrow::PageForward, {at99 - 128, 97}, true, {-5120, 100}},
        {"no slider: only the strip moves", Arrow::PageBack, {-3584, 7}, false, {-2304, 7}},
        {"no slider: the snap leaves the value too", Arrow::PageForward, {-4480, 7}, false, {-5120, 7}},
        {"no slider: step back", Arrow::StepBack, {-3584, 7}, false, {-3456, 7}},
    };
    for (const Case& c : cases) {
        StripState got = arrowMove(c.arrow, c.before, c.hasSlider);
        EXPECT_FLOAT_EQ(got.x, c.after.x) << c.what;
        EXPECT_EQ(got.percent, c.after.percent) << c.what;
    }
}

TEST(KeyboardArrows, StepsAlwaysMoveExactly128WhileTheSliderDrifts) {
    // Ten steps back from 50 %: the strip is 1280 further right, the slider 30 lower.
    StripState state{-2304, 50};
    // Each pass feeds the truncated value back in, so the lost half adds up: 50, 47, 44 and so on,
    // 3 a step instead of 2.5. The strip's 1280 pixels are worth only 25 %.
    for (int i = 0; i < 10; ++i) state = arrowMove(Arrow::StepBack, state, true);
    EXPECT_FLOAT_EQ(state.x, -1024);
    EXPECT_EQ(state.percent, 20);
}

TEST(KeyboardSlider, PercentageMapsToStripX) {
    const std::pair<int, float> cases[] = {{0, 0.0f},      {100, -5120.0f}, {45, -2304.0f},
                                           {50, -2560.0f}, {12, -614.4f},   {1, -51.2f}};
    for (auto [percent, x] : cases) EXPECT_FLOAT_EQ(stripXForPercent(percent), x) << percent;
    // The score viewer's strip starts where its slider's 50 % puts it.
    EXPECT_EQ(kScoreViewerKeyboard.startX, stripXForPercent(kSliderStartPercent));
    EXPECT_EQ(kFreePlayLowerKeyboard.startX, stripXForPercent(45));
}

TEST(KeyboardGlide, PicksTheNthWhiteKeyOnTheFingersSideOnceFarEnough) {
    struct Case {
        const char* what;
        float began, now;
        int step, touched;
        std::optional<int> target;
    };
    // The distance must be strictly greater than step x 128, and its sign picks the side: 557 -
    // 300 = 257 passes 256, so step 2 from key 23 gives 25. The result is not held to the keys 0
    // to 49, so a caller must expect 50 or -1.
    const Case cases[] = {
        {"level with the start", 300, 300, 1, 23, std::nullopt},
        {"exactly 128 right is not enough", 300, 428, 1, 23, std::nullopt},
        {"129 right plays the next key", 300, 429, 1, 23, 24},
        {"second step needs more than 256", 300, 556, 2, 23, std::nullopt},
        {"257 right plays the second key", 300, 557, 2, 23, 25},
        {"exactly 128 left is not enough", 300, 172, 1, 23, std::nullopt},
        {"129 left plays the key to the left", 300, 171, 1, 23, 22},
        {"back right after a left step: second key right", 300, 560, 2, 23, 25},
        {"moving back towards the start plays nothing", 300, 200, 2, 23, std::nullopt},
        {"a shared count of 3 needs more than 384", 300, 684, 3, 10, std::nullopt},
        {"and then plays the third key", 300, 685, 3, 10, 13},
        {"beyond C8 the index leaves the keyboard", 300, 429, 1, 49, 50},
        {"below C1 too", 300, 171, 1, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(glideTarget(c.began, c.now, c.step, c.touched), c.target) << c.what;
}

}  // namespace
