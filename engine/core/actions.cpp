// The actions: each computes the target's state from the elapsed engine time since its start, so a
// run depends only on the frame times, never on how the steps were cut.
#include "engine/core/actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/animation.h"
#include "engine/core/frame_display.h"
#include "engine/core/node.h"

namespace engine {

// Subclasses that override this call it first, then capture the node's current state as their
// starting point. `startTime` may lie before the current frame, so the first step can already be
// partway through.
void Action::start(Node& target, double startTime) {
    target_ = &target;
    startTime_ = startTime;
}

// Groups ask this after stepping a child, because a child's callback can stop the group or take
// the node out of the active scene. They then return `!target_`: without a target the run is over,
// while with one it stays unfinished and can go on later.
bool Action::interrupted() const {
    if (!target_) return true;
    const Scene* scene = target_->scene();
    return !scene || !scene->isActive();
}

double Action::progress(double now) const {
    double d = duration();
    // Written as !(d > 0.0) so that a NaN duration ends up here as well as zero, and the division
    // below never sees either. Otherwise a start at 2.0 with a duration of 0.5 gives 0.4 at time
    // 2.2; a time before the start clamps to 0.
    if (!(d > 0.0) || finishedAt(now)) return 1.0;
    return std::clamp((now - startTime_) / d, 0.0, 1.0);
}

namespace {

// Interpolates from the position found at start(), so inside a sequence it sets out from wherever
// the previous step left the node. A clone takes only the settings, never `from_`, which makes
// cloning a running action harmless to its progress.
class MoveTo : public Action {
public:
    MoveTo(double seconds, Vec2 to) : seconds_(sanitizeSeconds(seconds)), to_(to) {}
    double duration() const override { return seconds_; }
    ActionPtr clone() const override { return std::make_shared<MoveTo>(seconds_, to_); }
    void start(Node& target, double startTime) override {
        Action::start(target, startTime);
        from_ = target.position();
    }
    bool step(double now) override {
        double p = progress(now);
        // The end point is assigned as given, so interpolation rounding cannot leave the node
        // slightly off it.
        if (p >= 1.0) {
            target_->setPosition(to_);
        } else {
            target_->setPosition(static_cast<float>(from_.x + (to_.x - from_.x) * p),
                                 static_cast<float>(from_.y + (to_.y - from_.y) * p));
        }
        return p >= 1.0;
    }

private:
    double seconds_;
    Vec2 to_, from_;
};

// Turns relative to the rotation found at start(). Under repeatForever() each round reads it
// afresh, so turns of 90 degrees from 30 end at 120, 210 and so on.
class RotateBy : public Action {
public:
    RotateBy(double seconds, float degrees) : seconds_(sanitizeSeconds(seconds)), degrees_(degrees) {}
    double duration() const override { return seconds_; }
    ActionPtr clone() const override { return std::make_shared<RotateBy>(seconds_, degrees_); }
    void start(Node& target, double startTime) override {
        Action::start(target, startTime);
        from_ = target.rotation();
    }
    bool step(double now) override {
        double p = progress(now);
        // Computed from `from_` each time instead of adding to the current rotation, so frame
        // count does not affect the result: from 30 by 90 degrees, half way is 75.
        target_->setRotation(static_cast<float>(from_ + degrees_ * p));
        return p >= 1.0;
    }

private:
    double seconds_;
    float degrees_, from_ = 0.0f;
};

// Goes to absolute factors, with x and y interpolated separately from the scale found at start().
class ScaleTo : public Action {
public:
    ScaleTo(double seconds, float sx, float sy) : seconds_(sanitizeSeconds(seconds)), toX_(sx), toY_(sy) {}
    double duration() const override { return seconds_; }
    ActionPtr clone() const override { return std::make_shared<ScaleTo>(seconds_, toX_, toY_); }
    void start(Node& target, double startTime) override {
        Action::start(target, startTime);
        fromX_ = target.scaleX();
        fromY_ = target.scaleY();
    }
    bool step(double now) override {
        double p = progress(now);
        if (p >= 1.0) {
            target_->setScale(toX_, toY_);
        } else {
            target_->setScale(static_cast<float>(fromX_ + (toX_ - fromX_) * p),
                              static_cast<float>(fromY_ + (toY_ - fromY_) * p));
        }
        return p >= 1.0;
    }

private:
    double seconds_;
    float toX_, toY_, fromX_ = 1.0f, fromY_ = 1.0f;
};

// Leaves the node alone; its use is its duration, which pushes back the start of the steps after
// it in a sequence.
class Delay : public Action {
public:
    explicit Delay(double seconds) : seconds_(sanitizeSeconds(seconds)) {}
    double duration() const override { return seconds_; }
    ActionPtr clone() const override { return std::make_shared<Delay>(seconds_); }
    bool step(double now) override { return finishedAt(now); }

private:
    double seconds_;
};

class SetVisible : public Action {
public:
    explicit SetVisible(bool visible) : visible_(visible) {}
    double duration() const override { return 0.0; }
    ActionPtr clone() const override { return std::make_shared<SetVisible>(visible_); }
    bool step(double) override {
        target_->setVisible(visible_);
        return true;
    }

private:
    bool visible_;
};

// Runs a function once per run, in a single step of no duration. A clone copies the std::function,
// so values captured by copy are duplicated while captured pointers still lead to the same
// objects.
class Call : public Action {
public:
    explicit Call(std::function<void(Node&)> function) : function_(std::move(function)) {}
    double duration() const override { return 0.0; }
    ActionPtr clone() const override { return std::make_shared<Call>(function_); }
    bool step(double) override {
        // The call may stop this very action (or destroy the target's scene later in the frame);
        // the manager keeps both alive for the duration of the step.
        if (function_) function_(*target_);
        return true;
    }

private:
    std::function<void(Node&)> function_;
};

// Runs its steps one after another on a planned timeline: each starts at the sequence's start plus
// the durations before it, not at the frame that noticed the previous end. From 10.0, a 0.5 s move
// and a delay start at 10.0 and 10.5; a frame at 10.6 finishes the move and steps the delay with
// 0.1 s already elapsed.
class Sequence : public Action {
public:
    explicit Sequence(std::vector<ActionPtr> steps) : steps_(std::move(steps)) {
        for (const auto& s : steps_) total_ += s->duration();
    }
    double duration() const override { return total_; }
    ActionPtr clone() const override {
        std::vector<ActionPtr> copies;
        for (const auto& s : steps_) copies.push_back(s->clone());
        return std::make_shared<Sequence>(std::move(copies));
    }
    // Only resets the cursor. The first child is started in step(), like the later ones, so that
    // each captures the node's state after its predecessors have changed it.
    void start(Node& target, double startTime) override {
        Action::start(target, startTime);
        index_ = 0;
        offset_ = startTime;
        started_ = false;
    }
    bool step(double now) override {
        // Loops so that one long frame can finish several steps, and instant steps take no frame
        // of their own.
        while (index_ < steps_.size()) {
            Action& current = *steps_[index_];
            if (!started_) {
                // The tolerance keeps a rounding error in the summed offsets from delaying a step
                // by a frame.
                if (now + kTimeEpsilon < offset_) return false;
                current.start(*target_, offset_);
                started_ = true;
            }
            if (!current.step(now)) return false;
            current.stop();
            // Adds the planned duration, not the time really taken, so late frames do not
            // accumulate as drift.
            offset_ += current.duration();
            ++index_;
            started_ = false;
            // Must come after the cursor has moved, so that a resumed run does not repeat the
            // finished step, and before the next turn dereferences `target_`.
            if (interrupted()) return !target_;
        }
        return true;
    }
    // Reaches all steps, including those not yet started or already stopped, so stop() has to be
    // harmless on them.
    void stop() override {
        Action::stop();
        for (auto& s : steps_) s->stop();
    }

private:
    std::vector<ActionPtr> steps_;
    double total_ = 0.0;
    std::size_t index_ = 0;
    double offset_ = 0.0;
    bool started_ = false;
};

// Starts all its steps at the same time and lasts as long as the longest. With no steps it
// finishes on its first step().
class Together : public Action {
public:
    explicit Together(std::vector<ActionPtr> steps) : steps_(std::move(steps)) {
        for (const auto& s : steps_) longest_ = std::max(longest_, s->duration());
    }
    double duration() const override { return longest_; }
    ActionPtr clone() const override {
        std::vector<ActionPtr> copies;
        for (const auto& s : steps_) copies.push_back(s->clone());
        return std::make_shared<Together>(std::move(copies));
    }
    void start(Node& target, double startTime) override {
        Action::start(target, startTime);
        // Finished children are marked so that they are not stepped again while longer ones go on;
        // a call would otherwise run on every frame.
        done_.assign(steps_.size(), false);
        for (auto& s : steps_) s->start(target, startTime);
    }
    bool step(double now) override {
        bool all = true;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            if (done_[i]) continue;
            if (steps_[i]->step(now)) {
                done_[i] = true;
                steps_[i]->stop();
            } else {
                all = false;
            }
            // Checked after each child, since any of them may have run a callback; the children
            // after it are then left unstepped for this frame.
            if (interrupted()) return !target_;
        }
        return all;
    }
    void stop() override {
        Action::stop();
        for (auto& s : steps_) s->stop();
    }

private:
    std::vector<ActionPtr> steps_;
    std::vector<bool> done_;
    double longest_ = 0.0;
};

// Restarts one action round after round and reports itself finished only when it has lost its
// target. Its infinite duration means that steps placed after it in a sequence are never reached.
class RepeatForever : public Action {
public:
    explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
    double duration() const override { return std::numeric_limits<double>::infinity(); }
    ActionPtr clone() const override { return std::make_shared<RepeatForever>(inner_->clone()); }
    void start(Node& target, double startTime) override {
        Action::start(target, startTime);
        inner_->start(target, startTime);
    }
    bool step(double now) override {
        double d = inner_->duration();
        // A round of length 0 runs once per frame; longer rounds catch up on a long frame, within
        // a bound so that a tiny round and a huge frame step cannot spin.
        int rounds = d > kTimeEpsilon ? kMaxRoundsPerStep : 1;
        for (int i = 0; i < rounds; ++i) {
            if (!inner_->step(now)) return false;
            if (interrupted()) return !target_;
            // The next round starts where this one was due to end, which keeps the rhythm
            // independent of frame times. With d = 0.5, a start at 0 and now = 1.2, two rounds
            // finish, and the third starts at 1.0 and is stepped to 0.4 of its length.
            double next = inner_->startTime() + d;
            inner_->start(*target_, next);
            // The new round has been started but is not due yet, so its first step waits for a
            // later frame.
            if (now + kTimeEpsilon < next) return false;
        }
        // Reached when the round limit is used up; any rounds still owed are caught up on later
        // frames.
        return false;
    }
    void stop() override {
        Action::stop();
        inner_->stop();
    }

private:
    static constexpr int kMaxRoundsPerStep = 1000;
    ActionPtr inner_;
};

// Picks the picture from elapsed time, so slow frames skip pictures instead of stretching the
// animation. Clones share the Animation object. On a node that is not a FrameDisplay it changes
// nothing but still takes its full duration.
class Animate : public Action {
public:
    explicit Animate(std::shared_ptr<Animation> animation) : animation_(std::move(animation)) {}
    double duration() const override { return animation_ ? animation_->duration() : 0.0; }
    ActionPtr clone() const override { return std::make_shared<Animate>(animation_); }
    bool step(double now) override {
        auto* picture = dynamic_cast<FrameDisplay*>(target_);
        if (picture && animation_ && !animation_->frames().empty()) {
            const auto& frames = animation_->frames();
            // A loop count below 1 plays as one loop.
            std::size_t count = frames.size() * static_cast<std::size_t>(std::max(1, animation_->loops()));
            // The last picture is the default, and it stays on the node when the run is finished
            // or the delay per frame is not positive.
            std::size_t index = count - 1;
            if (!finishedAt(now) && animation_->delayPerFrame() > 0.0) {
                double slot = (now - startTime_ + kTimeEpsilon) / animation_->delayPerFrame();
                // Four frames, two loops and 0.1 s per frame give 8 slots; 0.55 s after the start,
                // the slot is 5 and the frame 5 % 4 = 1. Negative values are raised to 0 before
                // the cast, because converting them to an unsigned type is undefined.
                index = std::min(count - 1, static_cast<std::size_t>(std::max(0.0, std::floor(slot))));
            }
            const auto& frame = frames[index % frames.size()];
            // Sets the frame only when it changes, as one picture usually spans several steps.
            if (picture->spriteFrame() != frame) picture->setSpriteFrame(frame);
        }
        return finishedAt(now);
    }

private:
    std::shared_ptr<Animation> animation_;
};

// The steps a group owns: fresh copies, without nulls. A group never shares a step object with
// another group, another node or itself (together(a, a)), since a step keeps its target and
// start time while it runs.
std::vector<ActionPtr> ownSteps(const std::vector<ActionPtr>& steps) {
    std::vector<ActionPtr> copies;
    for (const auto& step : steps)
        if (step) copies.push_back(step->clone());
    return copies;
}

}  // namespace

ActionPtr moveTo(double seconds, Vec2 to) {
    return std::make_shared<MoveTo>(seconds, to);
}
ActionPtr rotateBy(double seconds, float degrees) {
    return std::make_shared<RotateBy>(seconds, degrees);
}
ActionPtr scaleTo(double seconds, float scale) {
    return std::make_shared<ScaleTo>(seconds, scale, scale);
}
ActionPtr scaleTo(double seconds, float scaleX, float scaleY) {
    return std::make_shared<ScaleTo>(seconds, scaleX, scaleY);
}
ActionPtr delay(double seconds) {
    return std::make_shared<Delay>(seconds);
}
ActionPtr show() {
    return std::make_shared<SetVisible>(true);
}
ActionPtr hide() {
    return std::make_shared<SetVisible>(false);
}
// Adapts a function without arguments to Call. The inner check is needed because the wrapping
// lambda is never empty, even when `function` is.
ActionPtr call(std::function<void()> function) {
    return std::make_shared<Call>([function = std::move(function)](Node&) {
        if (function) function();
    });
}
ActionPtr callWithNode(std::function<void(Node&)> function) {
    return std::make_shared<Call>(std::move(function));
}
// The group holds clones, so the pointers passed in do not identify its running steps. Null
// entries are dropped: {a, null, b} becomes two steps.
ActionPtr sequence(std::vector<ActionPtr> steps) {
    return std::make_shared<Sequence>(ownSteps(steps));
}
ActionPtr together(std::vector<ActionPtr> steps) {
    return std::make_shared<Together>(ownSteps(steps));
}
// A null action becomes a zero-length delay, so the repeat always has an inner action to step and
// idles at one round per frame.
ActionPtr repeatForever(ActionPtr action) {
    return std::make_shared<RepeatForever>(action ? action->clone() : delay(0.0));
}
ActionPtr animate(std::shared_ptr<Animation> animation) {
    return std::make_shared<Animate>(std::move(animation));
}

}  // namespace engine
