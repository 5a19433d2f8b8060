// Practice runs and tap timing without a screen: the speed of a run's times, the settings and their
// stored text, the bar course with range and loop, the speed-up after a clean pass, wait mode's
// judgement, tap offsets, a run's timing figures and the calibration of the input offset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/challenge/practice_rules.h"
#include "game/challenge/tap_timing.h"

namespace {

using play_rules::Judgement;
using practice_rules::Settings;

TEST(PracticeRules, TimesAtSpeed) {
    // Full speed gives the very same double, so a challenge run keeps its frames.
    for (double t : {2.0, 1.53, 0.2, 0.995, 1.0 / 3.0}) EXPECT_EQ(practice_rules::atSpeed(t, 100), t);
    EXPECT_DOUBLE_EQ(practice_rules::atSpeed(2.0, 50), 4.0);
    EXPECT_DOUBLE_EQ(practice_rules::atSpeed(1.53, 70), 1.53 / 0.7);
    EXPECT_DOUBLE_EQ(practice_rules::atSpeed(1.0, 85), 1.0 / 0.85);
    EXPECT_DOUBLE_EQ(practice_rules::atSpeed(1.0, 10), 2.0);  // below the slowest speed: 50
}

TEST(PracticeRules, SettingsClampedToTheSong) {
    struct Case {
        Settings in;
        int32_t bars;
        Settings out;
    };
    const Case cases[] = {
        {{}, 8, {}},
        {{30, false, 1, 0, false, false}, 8, {50, false, 1, 0, false, false}},
        {{120, true, 0, 0, false, false}, 8, {100, true, 1, 0, false, false}},
        {{70, false, 3, 5, true, true}, 8, {70, false, 3, 5, true, true}},
        {{70, false, 5, 3, true, false}, 8, {70, false, 5, 5, true, false}},     // B before A: A alone
        {{70, false, 9, 12, false, false}, 8, {70, false, 8, 0, false, false}},  // the last bar is 0
        {{70, false, 2, 8, false, true}, 8, {70, false, 2, 0, false, false}},    // speed-up needs loop
        {{70, false, 2, 3, false, false}, 0, {70, false, 1, 0, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(practice_rules::clamped(c.in, c.bars), c.out) << c.in.fromBar;
    EXPECT_TRUE(practice_rules::isChallenge({}));
    EXPECT_FALSE(practice_rules::isChallenge({90, false, 1, 0, false, false}));
    EXPECT_FALSE(practice_rules::isChallenge({100, true, 1, 0, false, false}));
    EXPECT_FALSE(practice_rules::isChallenge({100, false, 2, 0, false, false}));
    EXPECT_FALSE(practice_rules::isChallenge({100, false, 1, 0, true, false}));
}

TEST(PracticeRules, SettingsTextRoundTrip) {
    const Settings s{70, true, 2, 5, true, true};
    EXPECT_EQ(practice_rules::settingsText(s), "speed=70 wait=1 from=2 to=5 loop=1 ramp=1");
    EXPECT_EQ(practice_rules::parseSettings(practice_rules::settingsText(s)), s);
    EXPECT_EQ(practice_rules::parseSettings(""), Settings{});
    // Unreadable fields keep their defaults; the others are taken.
    const Settings odd = practice_rules::parseSettings("speed=fast wait=1 from= to=99999999999 x loop=1");
    EXPECT_EQ(odd, (Settings{100, true, 1, 0, true, false}));
}

std::vector<int32_t> barsPlayed(int32_t barCount, const Settings& settings, int calls,
                                std::vector<int>* passStarts = nullptr) {
    practice_rules::BarCourse course(barCount, settings);
    std::vector<int32_t> bars;
    for (int i = 0; i < calls; ++i) {
        const practice_rules::BarStep step = course.next();
        if (step.end) {
            bars.push_back(-1);
            continue;
        }
        bars.push_back(step.bar);
        if (passStarts && step.passStart) passStarts->push_back(step.pass);
    }
    return bars;
}

TEST(PracticeRules, BarCourse) {
    using Bars = std::vector<int32_t>;
    // The challenge run: every bar once, then the end (and the end again if called on).
    EXPECT_EQ(barsPlayed(4, {}, 6), (Bars{0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(barsPlayed(0, {}, 2), (Bars{-1, -1}));
    EXPECT_EQ(barsPlayed(6, {100, false, 2, 3, false, false}, 4), (Bars{1, 2, -1, -1}));
    EXPECT_EQ(barsPlayed(6, {100, false, 5, 0, false, false}, 3), (Bars{4, 5, -1}));
    std::vector<int> starts;
    EXPECT_EQ(barsPlayed(6, {100, false, 2, 3, true, false}, 6, &starts), (Bars{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(barsPlayed(3, {100, false, 3, 3, true, false}, 3), (Bars{2, 2, 2}));
}

TEST(PracticeRules, SpeedUpAfterACleanPass) {
    practice_rules::PassRamp ramp(60);
    // Pass 0: two notes, both good or perfect; it counts once closed and settled, in any order.
    ramp.noteSpawned(0);
    ramp.noteSpawned(0);
    ramp.noteSettled(0, Judgement::Perfect);
    ramp.passClosed(0);
    EXPECT_EQ(ramp.speed(), 60);  // one note still falling
    ramp.noteSpawned(1);
    ramp.noteSettled(0, Judgement::Good);
    EXPECT_EQ(ramp.speed(), 65);
    // Pass 1: an early tap spoils it.
    ramp.noteSpawned(1);
    ramp.noteSettled(1, Judgement::Perfect);
    ramp.noteSettled(1, Judgement::Early);
    ramp.passClosed(1);
    EXPECT_EQ(ramp.speed(), 65);
    // A pass without notes is no clean pass.
    ramp.passClosed(2);
    EXPECT_EQ(ramp.speed(), 65);
    EXPECT_EQ(ramp.cleanPasses(), 1);
    // Up to 100 and no further.
    practice_rules::PassRamp fast(95);
    for (int pass = 0; pass < 3; ++pass) {
        fast.noteSpawned(pass);
        fast.noteSettled(pass, Judgement::Perfect);
        fast.passClosed(pass);
    }
    EXPECT_EQ(fast.speed(), 100);
    EXPECT_EQ(fast.cleanPasses(), 3);
}

TEST(PracticeRules, WaitModeNeverJudgesLate) {
    const std::pair<float, Judgement> cases[] = {
        {700, Judgement::Early},   {345, Judgement::Good},    {311, Judgement::Perfect},
        {310, Judgement::Perfect}, {275, Judgement::Perfect}, {200, Judgement::Perfect},
    };
    for (const auto& [y, expected] : cases) EXPECT_EQ(practice_rules::judgeWaiting(y), expected) << y;
    EXPECT_TRUE(practice_rules::reachedMiddle(310.0f));
    EXPECT_FALSE(practice_rules::reachedMiddle(std::nextafter(310.0f, 1000.0f)));
}

TEST(TapTiming, OffsetOfATap) {
    EXPECT_DOUBLE_EQ(tap_timing::offsetSeconds(310, 100), 0.0);
    EXPECT_NEAR(tap_timing::offsetSeconds(310 - 268 * 0.06f, 100), 0.06, 1e-6);  // late
    EXPECT_NEAR(tap_timing::offsetSeconds(350, 100), -40.0 / 268, 1e-9);         // early
    // At half speed the note falls half as fast: the same height is twice the time.
    EXPECT_NEAR(tap_timing::offsetSeconds(310 - 268 * 0.06f, 50), 0.12, 1e-6);
}

TEST(TapTiming, JudgedWithTheInputOffset) {
    // Offset 0 is the challenge's judgement, bit for bit.
    for (float y : {310.0f, 279.99f, std::nextafter(270.0f, 0.0f), 720.0f})
        EXPECT_EQ(tap_timing::judgedHeight(y, 0, 100), y);
    // A tap 60 ms late with an offset of -60 ms is judged where the note stood 60 ms earlier.
    EXPECT_NEAR(tap_timing::judgedHeight(310 - 268 * 0.06f, -60, 100), 310.0f, 1e-3);
    EXPECT_NEAR(tap_timing::judgedHeight(310 - 134 * 0.06f, -60, 50), 310.0f, 1e-3);
    EXPECT_NEAR(tap_timing::judgedHeight(310, 100, 100), 310 - 26.8f, 1e-3);
}

TEST(TapTiming, Calibration) {
    const std::pair<double, int> cases[] = {
        {60.0, -60},
        {-42.4, 42},
        {0.0, 0},
        {149.6, -150},
        {400.0, -150},
        {-1000.0, 150},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [mean, offset] : cases) EXPECT_EQ(tap_timing::calibratedOffsetMs(mean), offset) << mean;
    const std::pair<const char*, int> stored[] = {{"", 0},        {"-60", -60}, {"35", 35}, {"900", 150},
                                                  {"-900", -150}, {"12ms", 0},  {"x", 0}};
    for (const auto& [text, offset] : stored) EXPECT_EQ(tap_timing::parseOffsetMs(text), offset) << text;
}

TEST(TapTiming, FiguresOfARun) {
    const tap_timing::Figures none = tap_timing::figuresOf({});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.meanMs, 0.0);

    const tap_timing::Figures f =
        tap_timing::figuresOf({0.050, 0.070, 0.060, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(f.count, 3);
    EXPECT_NEAR(f.meanMs, 60.0, 1e-9);
    EXPECT_NEAR(f.spreadMs, std::sqrt(200.0 / 3), 1e-9);
    // 20 ms bins, bin 7 from -10 to +10 ms: 50 and 60 ms lie in bin 10 (50 ... 70), 70 ms in 11.
    EXPECT_EQ(f.histogram[10], 2);
    EXPECT_EQ(f.histogram[11], 1);

    const tap_timing::Figures edges = tap_timing::figuresOf({0.0, 0.0099, -0.0101, -5.0, 1e300});
    EXPECT_EQ(edges.histogram[7], 2);
    EXPECT_EQ(edges.histogram[6], 1);
    EXPECT_EQ(edges.histogram[0], 1);
    EXPECT_EQ(edges.histogram[14], 1);
}

}  // namespace
