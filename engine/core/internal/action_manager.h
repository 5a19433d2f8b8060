// Runs every started action, in the order they were started. Owned by the director; nodes reach it
// through Node::runAction(). Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/internal/node_bound_list.h"

namespace engine {

class Action;
class Node;
class Scene;

class ActionManager {
public:
    ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // The object a new run of `action` steps: `action` itself, or a fresh copy when an action list
    // (or a node waiting for its director) holds it already, so one object never steps two targets.
    // Marked claimed until it ends or is stopped.
    static std::shared_ptr<Action> claim(std::shared_ptr<Action> action);
    // Starts `claimed` (from claim()) on `target` at engine time `now`. The manager holds the
    // target weakly.
    void add(Node& target, std::shared_ptr<Action> claimed, double now);
    void remove(const Node& target, const Action& action);
    void removeAll(const Node& target);
    // Actions started on `target` and not yet finished or stopped.
    std::size_t count(const Node& target) const;
    std::size_t size() const;

    // Steps every action whose target is part of an active scene to engine time `now` (the actions
    // of a subtree that has been paused: to its clock's time, none while it is paused). Actions
    // started during this pass (by a call step) are stepped in the same pass when already due;
    // the pass gives up after kMaxStepsPerPass steps so that endless instant chains cannot hang.
    void update(double now);

    // Drops the actions whose target belongs to `scene`, or has died.
    void purge(const Scene& scene);
    void clear();

    static constexpr std::size_t kMaxStepsPerPass = 100000;

private:
    struct Entry;
    NodeBoundList<Entry> list_;
};

}  // namespace engine
