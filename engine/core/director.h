// The frame loop: owns the running scene, the clock, input dispatch, timers and actions.
// Only the host reads a real clock; the director is handed each frame's dt and keeps engine time
// as the sum of them in double precision. Everything here runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/view.h"

namespace engine {

class Scene;
class MainQueue;
class TouchDispatcher;
class ActionManager;
class Scheduler;
struct NodeClock;

class Director {
public:
    explicit Director(MainQueue& mainQueue);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- views -------------------------------------------------------------------------
    void setViewFactory(ViewFactory factory);
    // Makes a view through the host's factory (null when the host registered none).
    std::shared_ptr<View> createView(const std::string& title);
    View* view() const;
    void setView(std::shared_ptr<View> view);
    // The visible canvas: always 1280 x 720 at origin (0, 0); either fit policy shows all of it.
    Size visibleSize() const;
    Vec2 visibleOrigin() const;

    // --- scenes ------------------------------------------------------------------------
    // Makes `scene` one of this director's from now on (Scene::create(Director&) does, and so do
    // runWithScene and replaceScene): what its nodes were asked to start before starts now, what
    // they start later goes straight to this director. False (and nothing changes) for a scene of
    // another director.
    bool adopt(const std::shared_ptr<Scene>& scene);
    // Hand-overs of a scene of another director are refused with a warning.
    void runWithScene(std::shared_ptr<Scene> scene);
    // The new scene runs from the next frame; the old one stops at once and is destroyed after the
    // current frame, with its nodes, timers and actions.
    void replaceScene(std::shared_ptr<Scene> scene);
    Scene* runningScene() const;
    // Runs after each switch to a new scene, once the old one has stopped (the engine cancels the
    // old screen's HTTP requests there). Main thread.
    void setSceneSwitchHandler(std::function<void()> handler);

    // --- life cycle --------------------------------------------------------------------
    // Background: frame() does nothing until startFrameLoop(). Tells the running scene's layers
    // first (Layer::onBackground).
    void stopFrameLoop();
    void startFrameLoop();
    bool isFrameLoopRunning() const;
    void end();  // asks the host to end the program
    bool hasEnded() const;

    // --- the frame (called by the host) ------------------------------------------------
    // One frame: time += dt; run what the main queue holds; dispatch queued input; run timers, then
    // actions; destroy replaced scenes; draw into the view's renderer (if there is a view).
    // The host presents (and may read the canvas back) after frame() returns.
    void frame(double dt);
    double time() const;  // engine time in seconds, the sum of every frame's dt
    long long frameCount() const;

    // Input in canvas points (origin bottom-left), queued and dispatched in the next frame.
    void touchBegan(int finger, Vec2 point);
    void touchMoved(int finger, Vec2 point);
    void touchEnded(int finger, Vec2 point);
    void touchCancelled(int finger);
    // A mouse wheel turned by `steps` notches (positive: away from the player, scrolling up) with the
    // pointer at `point`, queued like touches; the list or pages under the pointer scroll.
    void wheel(Vec2 point, float steps);
    // Computer keys by SDL key name (`repeat`: the system's auto-repeat of a held key, which does
    // nothing) and MIDI notes 0 ... 127 (velocity 1 ... 127; 0 is a release), queued like touches.
    // Each press touches the widget the running screen names for it (Layer::keyTarget,
    // Layer::noteTarget) until it is let go.
    void keyDown(const std::string& key, bool repeat = false);
    void keyUp(const std::string& key);
    void noteOn(int note, int velocity);
    void noteOff(int note);
    // Hands the input queued so far to the running scene now, between frames, rather than in the
    // next frame: a host on the real clock calls it as input arrives, so a key sounds at once
    // instead of up to a frame later (what a press judges still stands where the last frame drew
    // it). A fixed-step host never calls it, so its runs see input in the frames they always did.
    // Does nothing inside a frame, while the loop is stopped or while a scene switch waits.
    void dispatchInputNow();
    // True from a computer key press until the next finger comes down.
    bool keyboardInUse() const;
    // The gain of the touch whose began handler is running now (1 outside one). The engine's effect
    // player scales what it plays by it, so a soft MIDI note sounds soft through the game's own
    // handlers.
    float pressGain() const;

    // JSON dump of the running scene's node tree (the format the tests read), one line:
    //   {"scene": CLASS, "time": T, "nodes": [NODE...]}
    //   NODE = {"kind", "picture", "text", "x", "y", "anchor": [ax, ay], "scale": [sx, sy],
    //           "rotation", "z", "tag", "name", "visible", "enabled", "box": [x0, y0, x1, y1],
    //           "children": [NODE...]}
    // CLASS is Scene::dumpName() ("" without a running scene); children come in drawing order;
    // x, y are in the parent's space, box on the canvas; absent values are null. Numbers are the
    // shortest text that reads back as the same float (time: the same double), so a repeated run
    // gives the same bytes.
    std::string dumpTree() const;

    ActionManager& actions();
    Scheduler& scheduler();
    // Advances `clock` by every frame's dt from now on while it is not paused (Node::pause): in each
    // frame after the input and before the timers. Held weakly, so it goes when its node does.
    void addClock(const std::shared_ptr<NodeClock>& clock);
    // The engine time the timers and actions have last been run to: time(), except between a
    // frame's start and its timers pass, when it is the previous frame's time.
    double steppedTime() const;
    // This frame's dt while the clocks have still to take it (before the timers pass), else 0.
    double clockStepDue() const;

private:
    // Makes the pending scene the running one and lets the replaced ones go.
    void swapScenes();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
