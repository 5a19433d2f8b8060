// Timed changes of a node: move, rotate, scale, wait, show/hide, calls, sequences, parallel groups,
// endless repeats and frame animations. Run them with Node::runAction(). Times are in seconds of
// engine time. Main thread only.
//
// Timing rule: an action started at engine time t finishes on the first frame whose time is
// >= t + duration (within kTimeEpsilon, so a sum of frame steps that drifts a hair below the
// exact value still counts). Between start and end the change is linear in the elapsed time and
// clamped at the end values. The steps of a sequence start at their theoretical offsets (t plus
// the durations of the earlier steps), so several instant steps that fall due fire in order in one
// frame.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Node;
class Animation;

// Slack for comparing engine times: a frame whose time is at most this far below a due time counts
// as reaching it. 1 ns is far below any frame step and far above the rounding of a double sum.
inline constexpr double kTimeEpsilon = 1e-9;

// A duration, interval or delay as the engine takes it: negative or NaN counts as 0; +infinity
// stays (a wait that never ends). Seconds.
inline double sanitizeSeconds(double seconds) {
    return seconds > 0.0 ? seconds : 0.0;  // NaN compares false
}

class Action {
public:
    virtual ~Action() = default;

    // Seconds from start to end; infinity for an action that never ends by itself.
    virtual double duration() const = 0;
    // A fresh copy that has not started (so the same recipe can run on several nodes).
    virtual std::shared_ptr<Action> clone() const = 0;

    // Starts on `target` at engine time `startTime`, reading the target's current state.
    virtual void start(Node& target, double startTime);
    // Brings the target to its state at engine time `now` (>= the start time). Returns true once
    // the action has finished; it is not stepped after that.
    virtual bool step(double now) = 0;

    bool isRunning() const { return target_ != nullptr; }
    // Whether an action list holds this object (from runAction until it ends or is stopped). An
    // object that is claimed already runs as a copy, so one object never steps two targets.
    bool isClaimed() const { return claimed_; }
    void setClaimed(bool claimed) { claimed_ = claimed; }
    Node* target() const { return target_; }
    double startTime() const { return startTime_; }
    // Detaches from the target (when it finishes or is stopped); groups stop their steps too, so a
    // call step that stops its own group ends the group's work at once.
    virtual void stop() {
        target_ = nullptr;
        claimed_ = false;
    }

protected:
    // Elapsed fraction 0 ... 1 at `now`; 1 for an instant action.
    double progress(double now) const;
    bool finishedAt(double now) const { return now + kTimeEpsilon >= startTime_ + duration(); }
    // For groups, after each step they ran: true when that step stopped this action or took its
    // target out of the running scene (a call that switched screens), so no further step may run.
    bool interrupted() const;

    Node* target_ = nullptr;
    double startTime_ = 0.0;
    bool claimed_ = false;
};

using ActionPtr = std::shared_ptr<Action>;

// Moves the node's position to `to` (parent space) over `seconds`.
ActionPtr moveTo(double seconds, Vec2 to);
// Turns the node by `degrees` (clockwise) over `seconds`.
ActionPtr rotateBy(double seconds, float degrees);
// Scales the node to `scale` (both axes), or to (scaleX, scaleY), over `seconds`.
ActionPtr scaleTo(double seconds, float scale);
ActionPtr scaleTo(double seconds, float scaleX, float scaleY);
// Does nothing for `seconds`.
ActionPtr delay(double seconds);
// Makes the node visible / invisible (instant).
ActionPtr show();
ActionPtr hide();
// Calls `function` (instant); the second form gets the node the action runs on.
ActionPtr call(std::function<void()> function);
ActionPtr callWithNode(std::function<void(Node&)> function);
// Runs the steps one after another. Null steps are skipped.
ActionPtr sequence(std::vector<ActionPtr> steps);
// Runs the steps at the same time; ends with the longest. Null steps are skipped.
ActionPtr together(std::vector<ActionPtr> steps);
// Runs `action` again and again, each round starting where the previous one was due to end.
ActionPtr repeatForever(ActionPtr action);
// Shows the frames of `animation` one after another on a node that can show frames (a Picture;
// see frame_display.h). On any other node it only waits for the animation's duration.
ActionPtr animate(std::shared_ptr<Animation> animation);

// sequence(a, b, c) and together(a, b, c) without spelling out the vector.
template <class... Steps>
ActionPtr sequence(ActionPtr first, Steps... rest) {
    return sequence(std::vector<ActionPtr>{std::move(first), ActionPtr(std::move(rest))...});
}
template <class... Steps>
ActionPtr together(ActionPtr first, Steps... rest) {
    return together(std::vector<ActionPtr>{std::move(first), ActionPtr(std::move(rest))...});
}

}  // namespace engine
