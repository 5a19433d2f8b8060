// The perfect player's plan against the real play scene: every planned tap meets its note in the
// perfect band, taps shifted by an offset land in the band they aim at, and the plan knows when the
// result screen comes.
#include <gtest/gtest.h>

#include "challenge_fixture.h"
#include "game/app/session.h"
#include "game/challenge/game_scene.h"
#include "scene_harness.h"
#include "tools/perfect_player/perfect_play.h"

namespace {

using challenge::note;
using challenge::score;

struct Counts {
    int32_t perfect, good, early, late;
    long long resultFrame;  // the frame in which the result screen was first running
};

// Runs the play scene on `plainScore` with the plan's taps fed in on their frames.
Counts play(const std::string& plainScore, double offset, perfect_play::Plan* planOut = nullptr) {
    challenge::Package package;
    package.addScore("fixture.xml", plainScore);
    scenes::Harness h(package.path());
    h.director().setView(h.director().createView("My Game"));
    lujing = "fixture.xml";
    h.director().runWithScene(GameScene::createScene());  // built in frame 0
    const perfect_play::Plan plan = perfect_play::planTaps(parseScore(plainScore), scenes::kFrame, 0, offset);
    if (planOut) *planOut = plan;
    Counts counts{};
    while (h.sceneName() == "GameScene" && h.director().frameCount() < 100000) {
        const long long next = h.director().frameCount() + 1;
        for (std::size_t i = 0; i < plan.taps.size(); ++i) {
            const auto& tap = plan.taps[i];
            if (tap.tapFrame + 1 == next) h.director().touchEnded(int(i) + 1, {tap.x, tap.y});
            if (tap.tapFrame == next) h.director().touchBegan(int(i) + 1, {tap.x, tap.y});
        }
        h.frame();
    }
    counts = {fenperfect, fengood, fenqiangpai, mis, h.director().frameCount()};
    return counts;
}

TEST(PerfectPlayer, WorkedExamplePlan) {
    const perfect_play::Plan plan =
        perfect_play::planTaps(parseScore(challenge::workedExample()), scenes::kFrame, 0);
    ASSERT_EQ(plan.taps.size(), 4u);
    const long long spawns[] = {240, 255, 270, 300};
    const char* keys[] = {"c", "e", "g", "cm"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.taps[i].spawnFrame, spawns[i]);
        EXPECT_EQ(plan.taps[i].tapFrame, spawns[i] + 93);  // 92 frames of fall: y = 309.07
        EXPECT_EQ(plan.taps[i].key, keys[i]);
        EXPECT_NEAR(plan.taps[i].heightAtTap, 309.07f, 0.01f);
    }
    EXPECT_EQ(plan.resultFrame, 540);
    EXPECT_EQ(plan.skipped, 0);
}

// Scores that stress the timing: chords, one key twice in a frame, repeated notes of one key, gaps
// that are no whole number of frames, a bar length that is not one either, and black keys.
TEST(PerfectPlayer, EveryPlannedTapIsPerfect) {
    const std::string scores[] = {
        challenge::workedExample(),
        score("1333.3",
              {note("c4", "0") + note("e4", "0") + note("g4", "333.333") + note("c5", "333.333") +
                   note("c4", "111.1") + note("c6", "222.2") + note("c4m", "0"),
               note("f4m", "123.4") + note("g2m", "77.7") + note("a3m", "0") + note("d4m", "250") +
                   note("b4", "250"),
               note("", "400") + note("d4", "41.6") + note("d5", "41.6") + note("d6", "0")},
              {note("c3", "666.6") + note("g3", "0"), note("f3", "0"), note("", "0")}),
        score("95", {note("a4", "50") + note("a5", "0"), note("b3", "0"), note("e5", "20") + note("f5", "0")},
              {}),
    };
    for (const std::string& text : scores) {
        perfect_play::Plan plan;
        const Counts counts = play(text, 0.0, &plan);
        EXPECT_GT(plan.taps.size(), 0u);
        EXPECT_EQ(counts.perfect, int32_t(plan.taps.size()));
        EXPECT_EQ(counts.good + counts.early + counts.late, 0);
        EXPECT_EQ(counts.resultFrame, plan.resultFrame);
    }
}

TEST(PerfectPlayer, OffsetsLandInTheirBands) {
    const std::string text = score(
        "995", {note("c4", "250") + note("d4m", "250") + note("a4", "0"), note("g4", "0") + note("b5", "0")},
        {});
    struct Case {
        double offset;
        Counts expected;  // per note of the score (5)
    };
    const Case cases[] = {
        {-0.25, {0, 0, 5, 0, 0}}, {-0.13, {0, 5, 0, 0, 0}}, {-0.09, {5, 0, 0, 0, 0}},
        {0.09, {5, 0, 0, 0, 0}},  {0.13, {0, 5, 0, 0, 0}},  {0.25, {0, 0, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        const Counts counts = play(text, c.offset);
        EXPECT_EQ(counts.perfect, c.expected.perfect) << c.offset;
        EXPECT_EQ(counts.good, c.expected.good) << c.offset;
        EXPECT_EQ(counts.early, c.expected.early) << c.offset;
        EXPECT_EQ(counts.late, c.expected.late) << c.offset;
    }
}

TEST(PerfectPlayer, ScriptLinesUseAFreeFingerForEachTap) {
    perfect_play::Plan plan;
    plan.taps = {{0, 10, "c4", "c", 189, 62, 310},
                 {0, 10, "c5", "c", 189, 62, 310},
                 {0, 11, "e4", "e", 489, 62, 310},
                 {0, 12, "g4", "g", 789, 62, 310}};
    EXPECT_EQ(perfect_play::scriptLines(plan, 0.5),
              "at 5.0000000000 down 1 189.0 62.0  # c4\n"
              "at 5.0000000000 down 2 189.0 62.0  # c5\n"
              "at 5.5000000000 up 1 189.0 62.0\n"
              "at 5.5000000000 up 2 189.0 62.0\n"
              "at 5.5000000000 down 3 489.0 62.0  # e4\n"
              "at 6.0000000000 up 3 489.0 62.0\n"
              "at 6.0000000000 down 1 789.0 62.0  # g4\n"
              "at 6.5000000000 up 1 789.0 62.0\n");
}

}  // namespace
