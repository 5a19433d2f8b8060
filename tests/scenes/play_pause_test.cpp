// Pausing the play scene: a run paused and resumed (by Escape, by the pause button, by the
// background) judges and sounds exactly as one never paused, with the perfect player's taps shifted
// by the pause's length; nothing moves or sounds while paused; the overlay's three buttons; and the
// keys while paused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "challenge_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "game/app/notes.h"
#include "game/app/session.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/pause_overlay.h"
#include "scene_harness.h"
#include "tools/perfect_player/perfect_play.h"

namespace {

using challenge::note;
using challenge::score;

// The sample plays and stops of an audio log, in order, with the frame each was made in.
struct Played {
    long long frame;
    std::string path;  // "stop" for a stop
    double from = 0.0;
    bool operator==(const Played&) const = default;
};

class PlayPause : public ::testing::Test {
protected:
    // The samples are there, so that voices really start and stop.
    PlayPause()
        : package({"", "fonts", "1111"}),
          audioLog(package.path() + "-audio.jsonl"),
          harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
    }
    ~PlayPause() override { std::filesystem::remove(audioLog); }

    GameScene* game() { return harness.screen<GameScene>(); }
    long long frameCount() { return harness.director().frameCount(); }

    // The centre of a node's canvas box.
    static engine::Vec2 centre(const engine::Node& node) {
        const engine::Rect box = node.canvasBox();
        return {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    }
    std::shared_ptr<engine::Node> overlayButton(const char* name) {
        auto overlay = game()->childByName(kPauseOverlayName);
        return overlay ? overlay->childByName(name) : nullptr;
    }

    std::vector<Played> plays() {
        std::vector<Played> out;
        std::ifstream in(audioLog);
        std::string line;
        for (const auto& e : challenge::readAudioLog(audioLog)) {
            std::getline(in, line);
            const long long frame = std::llround(e.t / scenes::kFrame);
            const std::size_t from = line.find("\"from\": ");
            if (e.op == "play")
                out.push_back(
                    {frame, e.path, from == std::string::npos ? 0.0 : std::stod(line.substr(from + 8))});
            if (e.op == "stop") out.push_back({frame, "stop"});
        }
        return out;
    }

    challenge::Package package;
    std::string audioLog;
    scenes::Harness harness;
};

// How a run is paused and resumed, each taking one frame of input from the frame given.
enum class Way { EscapeKey, PauseButton, Background };

struct RunResult {
    int32_t perfect, good, early, late;
    long long resultFrame;               // counted from the frame before the build
    std::vector<Played> plays;           // likewise; the frames after the pause moved back by its length
    std::vector<Played> countInResumed;  // the count-in's stop and its play from where it stood
};

class PausedRun : public PlayPause {
protected:
    // Plays `plainScore` with the perfect player's taps. With `pauseFrames` > 0 the input that
    // pauses is sent so that the pause lands in frame `pausedAt` (counted from the frame before the
    // build), and the input that resumes so that it lands `pauseFrames` frames later; what the
    // never-paused run does in a frame F >= pausedAt then happens in F + pauseFrames.
    RunResult run(const std::string& plainScore, Way way, long long pausedAt, long long pauseFrames) {
        package.addScore("fixture.xml", plainScore);
        lujing = "fixture.xml";
        std::ofstream(audioLog, std::ios::trunc);
        const long long base = frameCount();
        harness.director().runWithScene(GameScene::createScene());  // runs from the next frame
        const perfect_play::Plan plan =
            perfect_play::planTaps(parseScore(plainScore), scenes::kFrame, base, 0.0);
        const bool pausing = pauseFrames > 0;
        const long long pauseIn = base + pausedAt, resumeIn = pauseIn + pauseFrames;
        auto shifted = [&](long long f) { return pausing && f >= pauseIn ? f + pauseFrames : f; };
        do {
            const long long next = frameCount() + 1;
            if (pausing) send(way, next, pauseIn, resumeIn);
            for (std::size_t i = 0; i < plan.taps.size(); ++i) {
                const auto& tap = plan.taps[i];
                if (shifted(tap.tapFrame + 1) == next)
                    harness.director().touchEnded(int(i) + 2, {tap.x, tap.y});
                if (shifted(tap.tapFrame) == next) harness.director().touchBegan(int(i) + 2, {tap.x, tap.y});
            }
            harness.frame();
            if (pausing && next >= pauseIn && next < resumeIn) {
                EXPECT_TRUE(game()->isRunPaused()) << next;
                EXPECT_TRUE(game()->childByName(kPauseOverlayName)) << next;
            }
        } while (harness.sceneName() == "GameScene" && frameCount() < base + 100000);
        EXPECT_EQ(harness.sceneName(), "TiShi");
        RunResult result{fenperfect, fengood, fenqiangpai, mis, frameCount() - base, {}};
        for (Played p : plays()) {
            p.frame -= base;
            if (p.path == "stop" || p.from > 0.0) {
                result.countInResumed.push_back(p);
                continue;
            }
            EXPECT_FALSE(pausing && p.frame >= pausedAt && p.frame < pausedAt + pauseFrames)
                << "a sound started while paused: " << p.path << " in frame " << p.frame;
            if (pausing && p.frame >= pausedAt + pauseFrames) p.frame -= pauseFrames;
            result.plays.push_back(p);
        }
        EXPECT_EQ(result.perfect, int32_t(plan.taps.size()));
        return result;
    }

    // The input that pauses in frame `pauseIn` and resumes in frame `resumeIn`, as far as it is due
    // with frame `next`: a key or a button is let go in that frame, having come down in the one
    // before.
    void send(Way way, long long next, long long pauseIn, long long resumeIn) {
        engine::Director& d = harness.director();
        if (way == Way::EscapeKey) {
            if (next == pauseIn - 1 || next == resumeIn - 1) d.keyDown("Escape");
            if (next == pauseIn || next == resumeIn) d.keyUp("Escape");
            return;
        }
        if (way == Way::PauseButton && next == pauseIn - 1) d.touchBegan(1, {1110, 680});
        if (way == Way::PauseButton && next == pauseIn) d.touchEnded(1, {1110, 680});
        // The engine clock stands in the background: no frame runs, and the pause is there when
        // the program comes back, before its first frame.
        if (way == Way::Background && next == pauseIn) {
            d.stopFrameLoop();
            for (int i = 0; i < 50; ++i) harness.frame();
            d.startFrameLoop();
        }
        if (next == resumeIn - 1) d.touchBegan(1, centre(*overlayButton(kResumeButtonName)));
        if (next == resumeIn) d.touchEnded(1, centre(*overlayButton(kResumeButtonName)));
    }
};

// Chords, repeated keys, black keys and gaps of no whole number of frames, over four bars.
std::string busyScore() {
    return score("1333.3",
                 {note("c4", "0") + note("e4", "0") + note("g4", "333.333") + note("c5", "333.333") +
                      note("c4", "111.1") + note("c6", "222.2") + note("c4m", "0"),
                  note("f4m", "123.4") + note("g2m", "77.7") + note("a3m", "0") + note("d4m", "250") +
                      note("b4", "250"),
                  note("", "400") + note("d4", "41.6") + note("d5", "41.6") + note("d6", "0"),
                  note("a4", "200") + note("b4", "200") + note("c5", "0")},
                 {note("c3", "666.6") + note("g3", "0"), note("f3", "0"), note("", "0"), note("e3", "500")});
}

TEST_F(PausedRun, APausedRunJudgesAndSoundsExactlyAsOneNeverPaused) {
    const RunResult never = run(busyScore(), Way::EscapeKey, 0, 0);
    ASSERT_GT(never.perfect, 10);
    struct Case {
        Way way;
        long long pausedAt;  // frames from the one before the build
        long long frames;
    };
    // In the count-in, in the first bar's chord, in the third bar with notes falling, in the wait
    // for the result.
    const Case cases[] = {{Way::PauseButton, 100, 61},
                          {Way::EscapeKey, 245, 97},
                          {Way::Background, 610, 45},
                          {Way::EscapeKey, never.resultFrame - 20, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pausedAt);
        const RunResult paused = run(busyScore(), c.way, c.pausedAt, c.frames);
        EXPECT_EQ(paused.perfect, never.perfect);
        EXPECT_EQ(paused.good + paused.early + paused.late, 0);
        EXPECT_EQ(paused.resultFrame, never.resultFrame + c.frames);
        // Every sample in the same order in the same frame of the run, the pause left out.
        EXPECT_EQ(paused.plays, never.plays);
        // Paused in the count-in, its clicks stop and go on from where they stood (the run's
        // clock stood at the frame before the pause's).
        std::vector<Played> resumed;
        if (c.pausedAt < 240)
            resumed = {{c.pausedAt, "stop"},
                       {c.pausedAt + c.frames, kCountInSample, (c.pausedAt - 1) / 60.0}};
        ASSERT_EQ(paused.countInResumed.size(), resumed.size());
        for (std::size_t i = 0; i < resumed.size(); ++i) {
            EXPECT_EQ(paused.countInResumed[i].frame, resumed[i].frame);
            EXPECT_EQ(paused.countInResumed[i].path, resumed[i].path);
            EXPECT_NEAR(paused.countInResumed[i].from, resumed[i].from, 1e-9);
        }
    }
}

// The overlay's buttons: resume takes the overlay away and lets the run go on; restart builds a
// new run of the same song (counters and count-in afresh); the list button goes to the song list.
TEST_F(PlayPause, TheOverlaysThreeButtons) {
    package.addScore("fixture.xml", challenge::workedExample());
    struct Case {
        const char* button;
        const char* scene;
        bool newRun;
    };
    const Case cases[] = {{kResumeButtonName, "GameScene", false},
                          {kRestartButtonName, "GameScene", true},
                          {kListButtonName, "SelectScene", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        lujing = "fixture.xml";
        harness.director().runWithScene(GameScene::createScene());
        const double start = harness.director().time();
        harness.runUntil(start + 6.1);  // c4 fell untouched at 6.0; e4 falls at 6.25
        ASSERT_EQ(mis, 1);
        GameScene* before = game();
        harness.tap(1110, 680);
        ASSERT_TRUE(before->isRunPaused());
        ASSERT_TRUE(overlayButton(c.button));
        const std::size_t live = before->liveNotesForTest().size();
        harness.tap(centre(*overlayButton(c.button)).x, centre(*overlayButton(c.button)).y);
        harness.frame();
        EXPECT_EQ(harness.sceneName(), c.scene);
        if (std::string(c.scene) != "GameScene") continue;
        GameScene* now = game();
        EXPECT_EQ(now != before, c.newRun);
        EXPECT_FALSE(now->isRunPaused());
        EXPECT_FALSE(now->childByName(kPauseOverlayName));
        EXPECT_EQ(mis, c.newRun ? 0 : 1);
        EXPECT_EQ(now->liveNotesForTest().size(), c.newRun ? 0u : live);
    }
}

// While paused the keys judge nothing: a tap on a key lands on the shade, a computer key or a
// MIDI note does nothing, and only P and Escape resume.
TEST_F(PlayPause, WhilePausedOnlyPAndEscapeDoAnything) {
    package.addScore("fixture.xml", score("995", {note("c4", "0")}, {}));
    lujing = "fixture.xml";
    harness.director().runWithScene(GameScene::createScene());
    harness.runUntil(harness.director().time() + 5.5);  // c4 in the perfect band
    for (const char* key : {"P", "Escape"}) {
        harness.director().keyDown(key);
        harness.frame();
        harness.director().keyUp(key);
        harness.frame();
        ASSERT_TRUE(game()->isRunPaused()) << key;
        std::ofstream(audioLog, std::ios::trunc);
        harness.tap(189, 60);
        harness.director().keyDown("A");
        harness.frame();
        harness.director().keyUp("A");
        harness.director().noteOn(60, 127);
        harness.director().noteOff(60);
        harness.frame();
        EXPECT_TRUE(plays().empty()) << key;
        EXPECT_EQ(game()->liveNotesForTest().size(), 1u) << key;
        EXPECT_FALSE(game()->childByName("keyFlash")) << key;
        EXPECT_EQ(fenperfect + fengood + fenqiangpai + mis, 0) << key;
        harness.director().keyDown(key);
        harness.frame();
        harness.director().keyUp(key);
        harness.frame();
        EXPECT_FALSE(game()->isRunPaused()) << key;
    }
    harness.tap(189, 60);
    EXPECT_EQ(fenperfect, 1);
}

}  // namespace
