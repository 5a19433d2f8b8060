// The per-node timers (Node::schedule). Owned by the director, run once per frame before actions.
// Main thread only.
//
// Rule: a timer scheduled at engine time t with (interval, repeat, delay) makes repeat + 1 calls
// (endless for kRepeatForever): the first on the first frame whose time is >= t + delay, each next
// one on the first frame whose time is >= (time of the previous call's frame) + interval. The
// overshoot is dropped, there is at most one call per frame, and interval 0 means every frame.
// Times compare with kTimeEpsilon slack (see actions.h). The timers pass runs before the actions
// pass, so a timer scheduled by an action's call step is first considered in the next frame.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/internal/node_bound_list.h"
#include "engine/core/node.h"

namespace engine {

class Scheduler {
public:
    Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Adds the target's timer `id` (ids are the target's own: Node::schedule numbers them). False
    // when the target is not held by a shared_ptr or there is no callback. The target is held weakly.
    bool add(Node& target, int id, TimerCallback callback, double interval, unsigned repeat, double delay,
             double now);
    void remove(const Node& target, int id);
    void removeAll(const Node& target);
    std::size_t count(const Node& target) const;
    std::size_t size() const;

    // Calls every due timer whose target is part of an active scene, for the frame at engine time
    // `now` (frame number `frame`); the timers of a subtree that has been paused run on its clock
    // (Node::pause) and stand while it is paused. Timers scheduled during this pass are considered
    // in it too.
    void update(double now, long long frame);

    void purge(const Scene& scene);
    void clear();

    static constexpr std::size_t kMaxCallsPerPass = 100000;

private:
    struct Entry;
    NodeBoundList<Entry> list_;
};

}  // namespace engine
