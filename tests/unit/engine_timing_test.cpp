// The timing rules of timers and actions (the frame on which each call and each end falls), scene
// replacement and the stopped loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/actions.h"
#include "engine/core/internal/action_manager.h"
#include "engine/core/scheduler.h"
#include "engine_test_fakes.h"

using namespace engine;
using enginetest::Stage;

namespace {

struct TimerCase {
    const char* what;
    double interval;
    unsigned repeat;
    double delay;
    double dt;
    int framesBefore;  // frames run before the timer is scheduled
    int frames;
    std::vector<long long> callFrames;
};

class TimerRule : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerRule, CallsFallOnTheExpectedFrames) {
    const TimerCase& c = GetParam();
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    stage.frames(c.framesBefore, c.dt);
    std::vector<long long> calls;
    node->schedule([&](double) { calls.push_back(stage.director.frameCount()); }, c.interval, c.repeat,
                   c.delay);
    stage.frames(c.frames, c.dt);
    EXPECT_EQ(calls, c.callFrames) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimerRule,
    ::testing::Values(
        // repeat + 1 calls; the next call counts from the previous call's frame (0.1 + 0.25 -> 0.4).
        TimerCase{"overshoot dropped", 0.25, 2, 0.0, 0.1, 0, 20, {1, 4, 7}},
        TimerCase{"delay, then interval", 0.3, 1, 1.0, 0.25, 0, 10, {4, 6}},
        TimerCase{"delay overshoot dropped too", 1.0, 1, 0.3, 0.25, 0, 10, {2, 6}},
        TimerCase{"interval 0 is every frame", 0.0, 3, 0.0, 0.1, 0, 10, {1, 2, 3, 4}},
        TimerCase{"at most one call per frame", 0.05, 4, 0.0, 0.1, 0, 10, {1, 2, 3, 4, 5}},
        TimerCase{"forever", 0.5, kRepeatForever, 0.0, 0.25, 0, 12, {1, 3, 5, 7, 9, 11}},
        // Scheduled at t = 0.5 with delay 0.5: due at 1.0, frame 4.
        TimerCase{"counted from the time it was scheduled", 10.0, 0, 0.5, 0.25, 2, 10, {4}},
        // 60 steps of 1/60 s sum to a hair below 1.0; the epsilon still lets frame 60 count.
        TimerCase{"float drift", 1.0, 0, 1.0, 1.0 / 60.0, 0, 70, {60}}));

TEST(Scheduler, PassesTheTimeSinceThePreviousCallAndCanBeUnscheduled) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    std::vector<double> dts;
    int id = node->schedule([&](double dt) { dts.push_back(dt); }, 0.5, kRepeatForever, 0.25);
    stage.frames(4, 0.25);  // calls at 0.25 and 0.75
    node->unschedule(id);
    stage.frames(8, 0.25);
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_DOUBLE_EQ(dts[0], 0.25);
    EXPECT_DOUBLE_EQ(dts[1], 0.5);
}

TEST(Scheduler, ATimerMayUnscheduleItselfAndScheduleAnother) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    int firstCalls = 0, secondCalls = 0, id = 0;
    id = node->schedule(
        [&](double) {
            ++firstCalls;
            node->unschedule(id);
            node->schedule([&](double) { ++secondCalls; }, 0.0, 1);
        },
        0.0);
    stage.frames(5, 0.1);
    EXPECT_EQ(firstCalls, 1);
    // Scheduled during the timers pass and already due: first call in the same frame.
    EXPECT_EQ(secondCalls, 2);
}

// --- actions ---------------------------------------------------------------------------------

struct EndCase {
    const char* what;
    double duration;
    double dt;
    long long endFrame;
};

class ActionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ActionEnd, FinishesOnTheFirstFrameAtOrPastItsEnd) {
    const EndCase& c = GetParam();
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    long long ended = -1;
    node->runAction(
        sequence(moveTo(c.duration, {100, 0}), call([&] { ended = stage.director.frameCount(); })));
    stage.frames(int(c.endFrame) + 5, c.dt);
    EXPECT_EQ(ended, c.endFrame) << c.what;
    EXPECT_FLOAT_EQ(node->position().x, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionEnd,
                         ::testing::Values(EndCase{"exact steps", 1.0, 0.25, 4},
                                           EndCase{"overshoot", 0.5, 0.2, 3},
                                           EndCase{"float drift", 1.0, 1.0 / 60.0, 60},
                                           EndCase{"zero length", 0.0, 0.1, 1}));

TEST(Actions, InterpolateLinearlyAndClampAtTheEnd) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    node->setPosition(0, 10);
    node->runAction(together(moveTo(1.0, {100, 30}), scaleTo(0.5, 3.0f), rotateBy(2.0, 90.0f)));
    stage.frames(1, 0.25);
    EXPECT_FLOAT_EQ(node->position().x, 25.0f);
    EXPECT_FLOAT_EQ(node->position().y, 15.0f);
    EXPECT_FLOAT_EQ(node->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->rotation(), 11.25f);
    stage.frames(2, 0.25);
    EXPECT_FLOAT_EQ(node->scaleX(), 3.0f);  // done at 0.5, stays
    EXPECT_FLOAT_EQ(node->scaleY(), 3.0f);
    EXPECT_EQ(node->runningActions(), 1u);
    stage.frames(10, 0.25);
    EXPECT_FLOAT_EQ(node->position().x, 100.0f);
    EXPECT_FLOAT_EQ(node->rotation(), 90.0f);
    EXPECT_EQ(node->runningActions(), 0u);
}

TEST(Actions, SequenceStepsStartAtTheirTheoreticalOffsets) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    std::vector<std::pair<char, long long>> log;
    auto mark = [&](char c) { return call([&, c] { log.emplace_back(c, stage.director.frameCount()); }); };
    // B is due at 0.6 (0.3 + 0.3), not 0.3 after the frame (0.5) on which A fired.
    node->runAction(
        sequence(delay(0.3), mark('A'), delay(0.3), mark('B'), mark('C'), hide(), delay(0.0), mark('D')));
    stage.frames(6, 0.25);
    std::vector<std::pair<char, long long>> expected{{'A', 2}, {'B', 3}, {'C', 3}, {'D', 3}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(node->isVisible());
}

TEST(Actions, OneActionObjectRunOnSeveralTargetsRunsAsCopies) {
    // One recipe handed to several nodes in the same frame, twice to one node, and twice inside
    // one group: each run moves its own node and none ends the others.
    Stage stage;
    auto a = Node::create();
    auto b = Node::create();
    stage.scene->addChild(a);
    stage.scene->addChild(b);
    ActionPtr slide = moveTo(1.0, {100, 0});
    ActionPtr grow = sequence(delay(0.5), scaleTo(0.5, 2.0f));
    a->runAction(slide);
    b->runAction(slide);
    a->runAction(grow);
    a->runAction(grow);
    b->runAction(together(grow, grow));
    stage.frames(2, 0.25);
    EXPECT_FLOAT_EQ(a->position().x, 50.0f);
    EXPECT_FLOAT_EQ(b->position().x, 50.0f);
    stage.frames(2, 0.25);
    for (Node* node : {a.get(), b.get()}) {
        EXPECT_FLOAT_EQ(node->position().x, 100.0f);
        EXPECT_FLOAT_EQ(node->scaleX(), 2.0f);
    }
    EXPECT_EQ(a->runningActions(), 0u);
    EXPECT_EQ(b->runningActions(), 0u);
}

TEST(Actions, ChainOfZeroWaitsStartedByCallsRunsWithinOneFrame) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    std::vector<long long> notes;
    std::function<void(int)> next = [&](int left) {
        notes.push_back(stage.director.frameCount());
        if (left > 0) node->runAction(sequence(delay(0.0), call([&, left] { next(left - 1); })));
    };
    node->runAction(sequence(delay(0.5), call([&] { next(4); })));
    stage.frames(3, 0.25);
    EXPECT_EQ(notes, (std::vector<long long>{2, 2, 2, 2, 2}));
}

TEST(Actions, RepeatForeverKeepsItsRhythmAndCatchesUpOnLongFrames) {
    Stage stage;
    auto spinner = Node::create();
    auto ticker = Node::create();
    stage.scene->addChild(spinner);
    stage.scene->addChild(ticker);
    int ticks = 0;
    spinner->runAction(repeatForever(rotateBy(1.0, 360.0f)));
    ticker->runAction(repeatForever(sequence(delay(0.5), call([&] { ++ticks; }))));
    stage.frames(5, 0.25);
    EXPECT_FLOAT_EQ(spinner->rotation(), 450.0f);
    EXPECT_EQ(ticks, 2);        // 0.5, 1.0
    stage.director.frame(1.0);  // 2.25: ticks due at 1.5 and 2.0
    EXPECT_EQ(ticks, 4);
    EXPECT_FLOAT_EQ(spinner->rotation(), 810.0f);
}

TEST(Actions, EndlessInstantWorkIsBoundedPerFrame) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    int instant = 0;
    node->runAction(repeatForever(call([&] { ++instant; })));
    // A call that starts itself again, for ever: must not hang the frame.
    long long relaunches = 0;
    std::function<void()> relaunch = [&] {
        ++relaunches;
        node->runAction(call(relaunch));
    };
    node->runAction(call(relaunch));
    stage.frames(1, 0.1);
    EXPECT_EQ(instant, 1);  // a round of length 0 runs once per frame
    EXPECT_GT(relaunches, 1);
    EXPECT_LE(relaunches, static_cast<long long>(ActionManager::kMaxStepsPerPass));
}

TEST(Actions, StopAllActionsFromACallStepStopsTheRestOfItsSequence) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    bool after = false;
    node->runAction(
        repeatForever(sequence(call([&] { node->stopAllActions(); }), call([&] { after = true; }))));
    stage.frames(3, 0.1);
    EXPECT_FALSE(after);
    EXPECT_EQ(node->runningActions(), 0u);
}

TEST(Actions, RemovingANodeStopsItsActionsAndTimers) {
    Stage stage;
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    stage.scene->addChild(parent);
    int calls = 0;
    child->schedule([&](double) { ++calls; }, 0.0);
    child->runAction(moveTo(1.0, {100, 0}));
    stage.frames(1, 0.25);
    parent->removeFromParent();
    stage.frames(4, 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(child->position().x, 25.0f);
    EXPECT_EQ(stage.director.actions().size(), 0u);
    EXPECT_EQ(stage.director.scheduler().size(), 0u);
}

// --- the frame loop -----------------------------------------------------------------------------

TEST(FrameLoop, StoppedFrameLoopFreezesClockTimersAndActions) {
    Stage stage;
    auto node = Node::create();
    stage.scene->addChild(node);
    int calls = 0;
    node->schedule([&](double) { ++calls; }, 0.0);
    node->runAction(moveTo(1.0, {100, 0}));
    stage.frames(1, 0.25);
    stage.director.stopFrameLoop();
    stage.frames(10, 0.25);
    EXPECT_EQ(stage.director.time(), 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(node->position().x, 25.0f);
    stage.director.startFrameLoop();
    stage.frames(1, 0.25);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(node->position().x, 50.0f);  // picks up where it stood, no jump
}

// What a subtree does frame by frame: a falling child's height, the frames of a chain of calls,
// and the dt a timer is handed. A run paused for some frames must give the same trace, shifted.
struct PauseTrace {
    std::vector<float> heights;
    std::vector<long long> calls;
    std::vector<double> timerDts;
};

// Runs 200 frames of 1/60 s; `pauseAt` > 0 pauses the layer in that frame's input (as a key
// handler would) and resumes it `pauseFrames` frames later. Only the unpaused frames are traced.
PauseTrace tracePausedRun(int pauseAt, int pauseFrames, int* siblingCalls = nullptr) {
    Stage stage;
    stage.frames(7, 1.0 / 60.0);
    auto layer = Layer::create();
    auto note = Node::create();
    auto sibling = Node::create();
    stage.scene->addChild(layer);
    stage.scene->addChild(sibling);
    layer->addChild(note);
    note->setPosition(0, 720);
    note->runAction(moveTo(2.0, {0, 184}));
    PauseTrace trace;
    std::function<void()> next = [&] {
        trace.calls.push_back(stage.director.frameCount());
        layer->runAction(sequence(delay(0.25), call([&] { next(); })));
    };
    layer->runAction(sequence(delay(0.1), call([&] { next(); })));
    layer->schedule([&](double dt) { trace.timerDts.push_back(dt); }, 0.3);
    if (siblingCalls) sibling->schedule([siblingCalls](double) { ++*siblingCalls; }, 0.0);
    long long shift = 0;
    for (int f = 1; f <= 200 + pauseFrames; ++f) {
        if (pauseAt > 0 && f == pauseAt) layer->pause();
        if (pauseAt > 0 && f == pauseAt + pauseFrames) layer->resume();
        const bool held = pauseAt > 0 && f >= pauseAt && f < pauseAt + pauseFrames;
        const std::size_t callsBefore = trace.calls.size();
        stage.director.frame(1.0 / 60.0);
        if (held) {
            EXPECT_EQ(trace.calls.size(), callsBefore);
            continue;
        }
        if (pauseAt > 0 && f >= pauseAt + pauseFrames) shift = pauseFrames;
        for (std::size_t i = callsBefore; i < trace.calls.size(); ++i) trace.calls[i] -= shift;
        trace.heights.push_back(note->position().y);
    }
    EXPECT_FALSE(layer->isPaused());
    return trace;
}

TEST(Pause, APausedSubtreeResumesExactlyAsIfNoTimeHadPassed) {
    const PauseTrace never = tracePausedRun(0, 0);
    ASSERT_EQ(never.heights.size(), 200u);
    for (int pauseAt : {1, 40, 61}) {
        int siblingCalls = 0;
        const PauseTrace paused = tracePausedRun(pauseAt, 33, &siblingCalls);
        // Bit for bit: the same heights, the same call frames less the pause, the same timer steps.
        EXPECT_EQ(paused.heights, never.heights) << pauseAt;
        EXPECT_EQ(paused.calls, never.calls) << pauseAt;
        EXPECT_EQ(paused.timerDts, never.timerDts) << pauseAt;
        EXPECT_EQ(siblingCalls, 233) << "a node outside the subtree runs on";
    }
}

TEST(Pause, NodesAddedWhilePausedWaitAndANodeOfNoSceneCannotPause) {
    Stage stage;
    auto layer = Layer::create();
    stage.scene->addChild(layer);
    stage.frames(4, 0.25);
    layer->pause();
    EXPECT_TRUE(layer->isPaused());
    auto child = Node::create();
    layer->addChild(child);
    EXPECT_TRUE(child->isPaused());
    child->runAction(moveTo(1.0, {100, 0}));
    stage.frames(4, 0.25);
    EXPECT_FLOAT_EQ(child->position().x, 0.0f);
    EXPECT_DOUBLE_EQ(child->workTime(), 1.0);
    layer->resume();
    stage.frames(2, 0.25);
    EXPECT_FLOAT_EQ(child->position().x, 50.0f);
    EXPECT_DOUBLE_EQ(child->workTime(), 1.5);
    EXPECT_DOUBLE_EQ(stage.director.time(), 2.5);

    auto loose = Node::create();
    loose->pause();
    EXPECT_FALSE(loose->isPaused());
}

TEST(FrameLoop, GoingToTheBackgroundTellsTheRunningLayers) {
    struct Screen : Layer {
        int backgrounds = 0;
        void onBackground() override { ++backgrounds; }
    };
    Stage stage;
    auto screen = std::make_shared<Screen>();
    stage.scene->addChild(screen);
    stage.director.stopFrameLoop();
    stage.director.stopFrameLoop();  // already stopped: not told twice
    EXPECT_EQ(screen->backgrounds, 1);
    stage.director.startFrameLoop();
}

TEST(FrameLoop, NodesRunOnTheDirectorOfTheirScene) {
    Stage first;
    Stage second;  // made later: the most recent director of the process
    auto node = Node::create();
    first.scene->addChild(node);
    int calls = 0;
    node->schedule([&](double) { ++calls; }, 0.0);
    node->runAction(moveTo(1.0, {100, 0}));
    first.frames(1, 0.5);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(node->position().x, 50.0f);
    EXPECT_EQ(second.director.actions().size(), 0u);
    EXPECT_EQ(second.director.scheduler().size(), 0u);
    node->removeFromParent();  // its scene's director lets go of what it started
    EXPECT_EQ(first.director.actions().size(), 0u);
    EXPECT_EQ(first.director.scheduler().size(), 0u);
}

// A screen builds itself before it hangs in a scene: what its nodes start waits for a director
// and counts from the moment the tree joins a scene of one.
TEST(FrameLoop, WorkStartedOutsideAnySceneStartsWhenItsTreeJoinsADirectorsScene) {
    Stage stage;
    stage.frames(2, 0.25);  // t = 0.5
    auto layer = Layer::create();
    auto mover = Node::create();
    auto dropped = Node::create();
    layer->addChild(mover);
    layer->addChild(dropped);
    std::vector<double> calls;
    int kept = mover->schedule([&](double dt) { calls.push_back(dt); }, 0.5, 1);
    int cancelled = mover->schedule([&](double) { calls.push_back(-1.0); }, 0.0);
    EXPECT_GT(kept, 0);
    EXPECT_NE(kept, cancelled);
    mover->unschedule(cancelled);
    mover->runAction(moveTo(1.0, {100, 0}));
    auto stopped = moveTo(1.0, {0, 100});
    mover->runAction(stopped);
    mover->stopAction(stopped);
    bool droppedRan = false;
    dropped->runAction(call([&] { droppedRan = true; }));
    dropped->schedule([&](double) { droppedRan = true; }, 0.0);
    EXPECT_EQ(mover->runningActions(), 1u);
    layer->removeChild(dropped.get());  // removal drops what it was asked to start
    EXPECT_EQ(dropped->runningActions(), 0u);
    stage.frames(2, 0.25);  // t = 1.0: nothing of the layer has run
    EXPECT_EQ(stage.director.actions().size(), 0u);
    EXPECT_EQ(stage.director.scheduler().size(), 0u);

    stage.scene->addChild(layer);  // joins at t = 1.0
    layer->addChild(dropped);
    EXPECT_EQ(stage.director.actions().size(), 1u);
    EXPECT_EQ(stage.director.scheduler().size(), 1u);
    stage.frames(2, 0.25);  // t = 1.5
    EXPECT_FLOAT_EQ(mover->position().x, 50.0f);
    EXPECT_FLOAT_EQ(mover->position().y, 0.0f);
    EXPECT_EQ(calls, (std::vector<double>{0.25}));  // first call on the first frame after joining
    stage.frames(2, 0.25);
    EXPECT_EQ(calls, (std::vector<double>{0.25, 0.5}));
    EXPECT_FALSE(droppedRan);
}

// A scene made for a director takes what its nodes start from that moment, on that director, even
// while a later director lives (nothing reaches for "the" director of the process).
TEST(FrameLoop, ASceneMadeForADirectorCountsFromItsBuildOnThatDirector) {
    Stage first;
    first.frames(1, 0.25);
    Stage second;
    auto scene = Scene::create(first.director);
    EXPECT_EQ(scene->director(), &first.director);
    auto layer = Layer::create();
    auto node = Node::create();
    layer->addChild(node);
    node->runAction(moveTo(1.0, {100, 0}));  // the layer is still on its own here
    scene->addChild(layer);
    EXPECT_EQ(first.director.actions().size(), 1u);
    EXPECT_EQ(second.director.actions().size(), 0u);
    first.frames(2, 0.25);  // handed over at t = 0.75, stepped from the next frame
    first.director.replaceScene(scene);
    first.frames(1, 0.25);
    EXPECT_FLOAT_EQ(node->position().x, 75.0f);
    // Another director does not run it.
    second.director.replaceScene(scene);
    second.frames(1, 0.25);
    EXPECT_EQ(second.director.runningScene(), second.scene.get());
    EXPECT_FLOAT_EQ(node->position().x, 75.0f);
}

// A director that let a scene go (it replaced it) has no say over it once another director runs it,
// not even when it is destroyed.
TEST(FrameLoop, ASceneHandedOnToAnotherDirectorStaysItsWhenTheFirstGoes) {
    auto first = std::make_unique<Stage>();
    Stage second;
    auto scene = Scene::create(first->director);
    first->director.replaceScene(scene);
    first->frames(1, 0.25);
    first->director.replaceScene(Scene::create(first->director));
    first->frames(1, 0.25);  // the first director lets the scene go
    second.director.replaceScene(scene);
    second.frames(1, 0.25);
    ASSERT_EQ(second.director.runningScene(), scene.get());
    first.reset();
    EXPECT_EQ(scene->director(), &second.director);
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(moveTo(1.0, {100, 0}));
    second.frames(1, 0.25);
    EXPECT_FLOAT_EQ(node->position().x, 25.0f);
}

TEST(Scheduler, TimerIdsAreEachNodesOwn) {
    Stage stage;
    auto a = Node::create();
    auto b = Node::create();
    stage.scene->addChild(a);
    stage.scene->addChild(b);
    int aCalls = 0, bCalls = 0;
    int aId = a->schedule([&](double) { ++aCalls; }, 0.0);
    int bId = b->schedule([&](double) { ++bCalls; }, 0.0);
    EXPECT_EQ(aId, bId);
    a->unschedule(bId);  // a's own timer of that number, not b's
    stage.frames(2, 0.1);
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(bCalls, 2);
}

TEST(FrameLoop, ReplacedSceneStopsAtOnceAndDiesAfterTheFrame) {
    Stage stage;
    auto layer = Layer::create();
    stage.scene->addChild(layer);
    std::weak_ptr<Scene> oldScene = stage.scene;
    std::weak_ptr<Layer> oldLayer = layer;
    int timerCalls = 0;
    bool afterReplace = false;
    layer->schedule([&](double) { ++timerCalls; }, 0.0);
    auto next = Scene::create(stage.director);
    auto nextNode = Node::create();
    next->addChild(nextNode);
    // The layer's own action keeps a reference to it: the scene must still go.
    layer->runAction(sequence(delay(0.5),
                              call([&stage, next, keep = layer] { stage.director.replaceScene(next); }),
                              call([&] { afterReplace = true; })));
    layer->runAction(moveTo(10.0, {100, 0}));
    layer.reset();
    stage.scene.reset();

    // The new scene's build starts an action; it runs from the next frame.
    nextNode->runAction(moveTo(1.0, {100, 0}));
    stage.frames(1, 0.25);
    EXPECT_EQ(stage.director.runningScene(), oldScene.lock().get());
    stage.frames(1, 0.25);  // t = 0.5: the switch
    EXPECT_FALSE(afterReplace);
    EXPECT_TRUE(oldScene.expired());
    EXPECT_TRUE(oldLayer.expired());
    EXPECT_EQ(stage.director.runningScene(), next.get());
    EXPECT_EQ(timerCalls, 2);
    EXPECT_FLOAT_EQ(nextNode->position().x, 0.0f);  // started at 0.0 but not stepped before it ran
    stage.frames(1, 0.25);
    EXPECT_FLOAT_EQ(nextNode->position().x, 75.0f);
    EXPECT_EQ(stage.director.actions().size(), 1u);
}

TEST(FrameLoop, ReplaceBetweenFramesTakesEffectInTheNextFrame) {
    Stage stage;
    auto first = stage.scene;
    stage.scene.reset();
    auto second = Scene::create();
    auto third = Scene::create();
    int oldTimer = 0;
    first->schedule([&](double) { ++oldTimer; }, 0.0);
    stage.director.replaceScene(second);
    stage.director.replaceScene(third);  // the last one wins
    std::weak_ptr<Scene> weakSecond = second;
    second.reset();
    stage.frames(1, 0.1);
    EXPECT_EQ(stage.director.runningScene(), third.get());
    EXPECT_TRUE(weakSecond.expired());
    EXPECT_EQ(oldTimer, 0);
    EXPECT_EQ(first.use_count(), 1);  // only the test holds it now
}

TEST(FrameLoop, CompletionsRunAtTheStartOfTheFrameAndEndIsReported) {
    Stage stage;
    std::vector<double> ran;
    stage.queue.post([&] { ran.push_back(stage.director.time()); });
    EXPECT_TRUE(ran.empty());
    stage.frames(1, 0.5);
    EXPECT_EQ(ran, std::vector<double>{0.5});
    EXPECT_FALSE(stage.director.hasEnded());
    stage.director.end();
    EXPECT_TRUE(stage.director.hasEnded());
}

}  // namespace
