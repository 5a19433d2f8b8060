// Practice runs in the play scene on the fixed clock: perfect runs at lower speeds with every time
// of the run scaled, a bar range in a loop, the speed-up after a clean pass, results that never
// touch the stored results or the locks, and the timing of late taps before and after calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "challenge_fixture.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/session.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/run_figures_view.h"
#include "game/challenge/run_history.h"
#include "game/challenge/run_session.h"
#include "game/challenge/tap_timing.h"
#include "scene_harness.h"
#include "tools/perfect_player/perfect_play.h"

namespace {

using challenge::note;
using challenge::score;
using practice_rules::Settings;

// Four bars of a second each, one note per bar (c4, d4, e4, f4) and a second note in bar 3.
std::string fourBars() {
    return score("1000",
                 {note("c4", "0"), note("d4", "0"), note("e4", "400") + note("g4", "0"), note("f4", "0")},
                 {note("c3", "0"), note("d3", "0"), note("e3", "0"), note("f3", "0")});
}

struct Spawn {
    std::string name;
    long long frame;
};

class PracticeRun : public ::testing::Test {
protected:
    PracticeRun() : audioLog(package.path() + "-audio.jsonl"), harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
        package.writeFile("testlist.txt", "<lv 1>-a.xml=Alpha-\n<lv 2>-b.xml=Beta-\n");
    }
    ~PracticeRun() override {
        playChoice = PlayChoice();
        std::filesystem::remove(audioLog);
    }

    // Builds the play scene on `plainScore` with `settings`; returns the frame it is built in.
    long long start(const std::string& plainScore, const Settings& settings) {
        package.addScore("a.xml", plainScore);
        leixing = "testlist.txt";
        lujing = "a.xml";
        gequmingzi = "Alpha";
        playChoice = {true, settings};
        spawns.clear();
        seen.clear();
        const long long built = harness.director().frameCount();
        if (harness.director().runningScene()) {
            harness.director().replaceScene(GameScene::createScene());
            harness.frame();  // the frame in which it takes over
        } else {
            harness.director().runWithScene(GameScene::createScene());
        }
        return built;
    }
    perfect_play::Plan plan(long long buildFrame, const Settings& settings, int passes = 1,
                            double offset = 0.0) {
        return perfect_play::planTaps(parseScore(fourBars()), scenes::kFrame, buildFrame, offset,
                                      {settings, passes});
    }
    GameScene* scene() { return harness.screen<GameScene>(); }

    // One frame with the plan's fingers, noting the notes that appeared.
    void frame(const perfect_play::Plan& plan) {
        const long long next = harness.director().frameCount() + 1;
        for (std::size_t i = 0; i < plan.taps.size(); ++i) {
            const auto& tap = plan.taps[i];
            if (tap.tapFrame + 1 == next) harness.director().touchEnded(int(i) + 1, {tap.x, tap.y});
            if (tap.tapFrame == next) harness.director().touchBegan(int(i) + 1, {tap.x, tap.y});
        }
        harness.frame();
        if (GameScene* game = scene()) {
            for (const auto& live : game->liveNotesForTest()) {
                if (seen.insert(live->tag()).second)
                    spawns.push_back({live->name(), harness.director().frameCount()});
            }
        }
    }
    // Frames until the result screen shows (or `lastFrame`).
    void playUntilResult(const perfect_play::Plan& plan, long long lastFrame = 100000) {
        while (harness.sceneName() == "GameScene" && harness.director().frameCount() < lastFrame) frame(plan);
    }
    engine::KeyValueStore& store() { return harness.engine().store(); }

    challenge::Package package;
    std::string audioLog;
    scenes::Harness harness;
    std::vector<Spawn> spawns;
    std::set<int> seen;  // tags of the notes seen: a new note may take a judged one's memory
};

TEST_F(PracticeRun, PerfectRunsAtLowerSpeedsWithEveryTimeScaled) {
    for (int speed : {50, 70}) {
        SCOPED_TRACE(speed);
        Settings settings;
        settings.speed = speed;
        const long long built = start(fourBars(), settings);
        const perfect_play::Plan planned = plan(built, settings);
        ASSERT_EQ(planned.taps.size(), 5u);
        playUntilResult(planned);
        EXPECT_EQ(fenperfect, 5);
        EXPECT_EQ(fengood + fenqiangpai + mis, 0);
        EXPECT_EQ(harness.director().frameCount(), planned.resultFrame);
        // The count-in keeps its 4 s; every later time is the full-speed one divided by the speed (to
        // a frame for each wait that leads to it: each completes on the first frame at its time).
        ASSERT_EQ(spawns.size(), 5u);
        const double fullTimes[] = {0.0, 1.0, 2.0, 2.4, 3.0};  // after the count-in
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(spawns[i].frame, planned.taps[i].spawnFrame);
            EXPECT_NEAR((spawns[i].frame - built) * scenes::kFrame - 4.0, fullTimes[i] * 100 / speed,
                        double(i + 1) * scenes::kFrame);
        }
        // The result follows the last bar (the score's fifth, a lone ">") by its interval and the
        // end's 2.0 s, both scaled.
        const ParsedScore parsed = parseScore(fourBars());
        ASSERT_EQ(parsed.barCount, 5);
        const double end = 5 * parsed.barInterval + 2.0;
        EXPECT_NEAR((planned.resultFrame - built) * scenes::kFrame - 4.0, end * 100 / speed,
                    6 * scenes::kFrame);
        // The notes fall slower: each is met 1.53 / s seconds after it appeared.
        for (const auto& tap : planned.taps)
            EXPECT_NEAR((tap.tapFrame - 1 - tap.spawnFrame) * scenes::kFrame, 1.53 * 100 / speed,
                        scenes::kFrame);
    }
}

TEST_F(PracticeRun, ALoopOfBarsTwoToThreePlayedThreeTimes) {
    Settings settings;
    settings.fromBar = 2;
    settings.toBar = 3;
    settings.loop = true;
    const perfect_play::Plan planned = plan(start(fourBars(), settings), settings, 3);
    ASSERT_EQ(planned.resultFrame, 0);  // a loop has no end of its own
    ASSERT_EQ(planned.taps.size(), 9u);
    // Up to the last planned tap, then the stop button.
    const long long lastTap = planned.taps.back().tapFrame + 1;
    std::vector<float> progressAtPassStart;  // the top bar's progress as each pass's first note appears
    while (harness.director().frameCount() < lastTap) {
        const std::size_t seenBefore = spawns.size();
        frame(planned);
        if (spawns.size() > seenBefore && spawns.back().name == "d4.mp3")
            progressAtPassStart.push_back(scene()->hudForTest().progressForTest());
    }
    // Each pass runs the progress from the start again.
    ASSERT_EQ(progressAtPassStart.size(), 4u);
    for (float progress : progressAtPassStart) EXPECT_LT(progress, 0.05f);
    std::vector<std::string> names;
    for (const Spawn& s : spawns) names.push_back(s.name);
    // The fourth pass has begun by then: its first note is falling.
    EXPECT_EQ(names, (std::vector<std::string>{"d4.mp3", "e4.mp3", "g4.mp3", "d4.mp3", "e4.mp3", "g4.mp3",
                                               "d4.mp3", "e4.mp3", "g4.mp3", "d4.mp3"}));
    EXPECT_EQ(fenperfect, 9);
    auto stop = scene()->childByNameAs<engine::Button>(GameScene::kStopName);
    ASSERT_NE(stop, nullptr);
    const engine::Rect box = stop->canvasBox();
    harness.tap((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    EXPECT_EQ(harness.sceneName(), "TiShi");
    EXPECT_EQ(lastRun.settings, practice_rules::clamped(settings, 4));
}

// A reactive player: taps every live note of the scene in the frame nearest to y = 310, but for
// the notes whose places in the order of appearance (from 0) `skip` holds.
class Reactive {
public:
    Reactive(scenes::Harness& h, std::set<int> skip) : h_(h), skip_(std::move(skip)) {}
    void frame() {
        for (int finger : down_) h_.director().touchEnded(finger, {0, 0});
        down_.clear();
        if (auto* game = h_.screen<GameScene>()) {
            int finger = 1;
            for (const auto& live : game->liveNotesForTest()) {
                if (!order_.count(live->tag())) order_[live->tag()] = int(order_.size());
                const double step =
                    tap_timing::kFallPointsPerSecond * game->speedForTest() / 100 * scenes::kFrame;
                if (live->position().y > 310 + step / 2 || skip_.count(order_[live->tag()])) continue;
                if (!tapped_.insert(live->tag()).second) continue;
                float x = 0, y = 0;
                perfect_play::keyPoint(play_rules::keyOfNote(live->name()), x, y);
                h_.director().touchBegan(finger, {x, y});
                down_.push_back(finger++);
            }
        }
        h_.frame();
    }

private:
    scenes::Harness& h_;
    std::set<int> skip_;
    std::map<int, int> order_;  // by tag
    std::set<int> tapped_;
    std::vector<int> down_;
};

TEST_F(PracticeRun, SpeedUpAfterACleanPass) {
    Settings settings;
    settings.speed = 60;
    settings.toBar = 1;  // the score's second bar is a lone ">"
    settings.loop = true;
    settings.ramp = true;
    start(score("1000", {note("c4", "0")}, {}), settings);
    // One note a pass, pass 2's left to fall.
    Reactive player(harness, {2});
    std::vector<std::pair<double, int>> passes;  // when each pass's note appeared, and the speed then
    std::set<const engine::Node*> noted;
    while (passes.size() < 6 && harness.director().time() < 60) {
        player.frame();
        for (const auto& live : scene()->liveNotesForTest())
            if (noted.insert(live.get()).second)
                passes.emplace_back(harness.director().time(), scene()->speedForTest());
    }
    ASSERT_EQ(passes.size(), 6u);
    // A pass's note is met 1.53 / s after it appears, in the next pass: so pass 0's clean pass
    // raises pass 2, pass 1's pass 3; pass 2 was not clean, so pass 4 keeps 70; pass 3's raises 5.
    const int expected[] = {60, 60, 65, 70, 70, 75};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(passes[i].second, expected[i]) << "pass " << i;
    // The bar clock keeps each pass's interval.
    const double interval = parseScore(score("1000", {note("c4", "0")}, {})).barInterval;
    for (std::size_t i = 0; i + 1 < 6; ++i)
        EXPECT_NEAR(passes[i + 1].first - passes[i].first, interval * 100 / passes[i].second,
                    1.5 * scenes::kFrame)
            << i;
    EXPECT_EQ(fenperfect, 3);  // passes 0, 1 and 3 are met by now
    EXPECT_EQ(mis, 1);
}

TEST_F(PracticeRun, LeavesTheStoredResultsAndTheLocksUntouched) {
    store().set("Alpha", "42");
    store().flush();
    Settings settings;
    settings.speed = 80;
    playUntilResult(plan(start(fourBars(), settings), settings));
    ASSERT_EQ(harness.sceneName(), "TiShi");
    harness.frame();
    EXPECT_EQ(fenperfect, 5);  // a score of 100
    EXPECT_EQ(store().get("Alpha"), "42");
    EXPECT_EQ(store().get("Beta"), "");  // still locked
    EXPECT_EQ(gequmingzi, "Alpha");      // the session still names the song played
    const std::vector<RunEntry> runs = songRuns(store(), "Alpha", 20);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].mode, kPracticeMode);
    EXPECT_EQ(runs[0].speed, 80);
    EXPECT_EQ(runs[0].score, 100);
    EXPECT_FALSE(bestChallengeScore(store(), "Alpha"));
}

// A run tapped late: its mean offset is that lateness (within a frame); once calibrated, the same
// late taps are judged where on-time taps are.
TEST_F(PracticeRun, LateTapsAndCalibration) {
    struct Case {
        double late;
        int perfectBefore, goodBefore;
    };
    for (const Case c : {Case{0.06, 5, 0}, Case{0.13, 0, 5}}) {
        SCOPED_TRACE(c.late);
        store().set(tap_timing::kInputOffsetKey, "0");
        playUntilResult(plan(start(fourBars(), {}), {}, 1, c.late));
        ASSERT_EQ(harness.sceneName(), "TiShi");
        harness.frame();
        EXPECT_EQ(fenperfect, c.perfectBefore);
        EXPECT_EQ(fengood, c.goodBefore);
        const tap_timing::Figures figures = tap_timing::figuresOf(lastRun.offsets);
        ASSERT_EQ(figures.count, 5);
        EXPECT_NEAR(figures.meanMs, c.late * 1000, 1000 * scenes::kFrame);
        auto* result = harness.screen<engine::Node>();
        auto line = result->childByNameAs<engine::Label>(kTimingLabelName);
        ASSERT_NE(line, nullptr);
        char shown[32];
        std::snprintf(shown, sizeof shown, "平均 %+d ms", int(std::lround(figures.meanMs)));
        EXPECT_EQ(line->text().rfind(shown, 0), 0u) << line->text();

        auto calibrate = result->childByNameAs<engine::Button>(kCalibrateName);
        ASSERT_NE(calibrate, nullptr);
        const engine::Rect box = calibrate->canvasBox();
        harness.tap((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
        EXPECT_EQ(store().get(tap_timing::kInputOffsetKey), std::to_string(-std::lround(figures.meanMs)));

        // The same taps again: all perfect now, and the figures still tell the true lateness.
        playUntilResult(plan(start(fourBars(), {}), {}, 1, c.late));
        EXPECT_EQ(fenperfect, 5);
        EXPECT_NEAR(tap_timing::figuresOf(lastRun.offsets).meanMs, figures.meanMs, 1e-9);
    }
}

// Wait mode: each lead note stops at the middle of the band and the whole run stands until its key
// is pressed; another key is a wrong press; nothing is ever late or missed.
TEST_F(PracticeRun, WaitModeWaitsForTheRightKey) {
    Settings settings;
    settings.wait = true;
    // Two bars of 2 s: the c4 waits before the second bar begins.
    const std::string twoBars =
        score("2000", {note("c4", "0"), note("e4", "0")}, {note("c3", "0"), note("e3", "0")});
    start(twoBars, settings);
    auto live = [&] { return scene()->liveNotesForTest(); };
    auto press = [&](const char* key, int finger) {
        float x = 0, y = 0;
        perfect_play::keyPoint(key, x, y);
        harness.tap(x, y, finger);
    };
    // The c4 reaches the middle 1.53 s after it appears and stands there.
    harness.runUntil(4.0 + 1.6);
    ASSERT_TRUE(scene()->waitingForTest());
    ASSERT_EQ(live().size(), 1u);
    EXPECT_FLOAT_EQ(live()[0]->position().y, 310.0f);
    // Three seconds later nothing has moved: no new note, no miss, no backing note sounded.
    const std::size_t sounds = scenes::playedPaths(audioLog).size();
    harness.runUntil(8.6);
    EXPECT_TRUE(scene()->waitingForTest());
    ASSERT_EQ(live().size(), 1u);
    EXPECT_FLOAT_EQ(live()[0]->position().y, 310.0f);
    EXPECT_EQ(mis, 0);
    EXPECT_EQ(scenes::playedPaths(audioLog).size(), sounds);
    // A wrong key is counted and flashed; the run still waits.
    press("d", 1);
    EXPECT_EQ(lastRun.wrongPresses, 1);
    EXPECT_TRUE(scene()->waitingForTest());
    EXPECT_NE(scene()->childByName(GameScene::kWrongPressName), nullptr);
    harness.runUntil(harness.director().time() + 0.5);
    EXPECT_EQ(scene()->childByName(GameScene::kWrongPressName), nullptr);
    // Its own key goes on from where the run stood: the next bar starts one bar after the first.
    press("c", 2);
    EXPECT_FALSE(scene()->waitingForTest());
    EXPECT_EQ(fenperfect, 1);
    const double resumedAt = harness.director().time();
    while (live().empty()) harness.frame();
    const double stood = resumedAt - 5.6;  // roughly how long the run stood
    EXPECT_NEAR(harness.director().time(), 4.0 + parseScore(twoBars).barInterval + stood, 0.1);
    // The e4 waits in its turn; left alone a long time it still counts no miss.
    harness.runUntil(harness.director().time() + 6.0);
    EXPECT_TRUE(scene()->waitingForTest());
    press("e", 1);
    while (harness.sceneName() == "GameScene" && harness.director().time() < 60) harness.frame();
    EXPECT_EQ(harness.sceneName(), "TiShi");
    EXPECT_EQ(fenperfect, 2);
    EXPECT_EQ(mis + fengood + fenqiangpai, 0);
    EXPECT_EQ(lastRun.wrongPresses, 1);
    EXPECT_TRUE(lastRun.offsets.empty());  // a run that waits has no timing figures
}

}  // namespace
