// The action list: weakly held targets, start order kept, finished and stopped entries swept
// after each pass.
#include "engine/core/internal/action_manager.h"

#include "engine/core/actions.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/node_clock.h"

namespace engine {

struct ActionManager::Entry {
    std::weak_ptr<Node> target;
    const Node* key = nullptr;  // identity only; never dereferenced
    std::shared_ptr<Action> action;
    double startTime = 0.0;
    bool started = false;
    bool dead = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    clear();
}

namespace {
bool inActiveScene(const Node& node) {
    const Scene* scene = node.scene();
    return scene && scene->isActive();
}
}  // namespace

std::shared_ptr<Action> ActionManager::claim(std::shared_ptr<Action> action) {
    if (!action) return nullptr;
    // One action object steps one target: the same object run again (on this node or another,
    // even within one frame) runs as a copy.
    if (action->isRunning() || action->isClaimed()) action = action->clone();
    action->setClaimed(true);
    return action;
}

void ActionManager::add(Node& target, std::shared_ptr<Action> claimed, double now) {
    if (!claimed) return;
    std::weak_ptr<Node> weak = target.weak_from_this();
    if (weak.expired()) {
        logTagged(LogPriority::Warn, "engine", "runAction on a node not held by a shared_ptr: ignored");
        claimed->stop();
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->target = std::move(weak);
    entry->key = &target;
    entry->action = std::move(claimed);
    entry->startTime = now;
    list_.add(std::move(entry));
}

namespace {
void stopAction(auto& entry) {
    entry.action->stop();
}
}  // namespace

void ActionManager::remove(const Node& target, const Action& action) {
    list_.drop([&](const Entry& e) { return e.key == &target && e.action.get() == &action; },
               stopAction<Entry>);
}

void ActionManager::removeAll(const Node& target) {
    list_.dropAll(target, stopAction<Entry>);
}

std::size_t ActionManager::count(const Node& target) const {
    return list_.count(target);
}

std::size_t ActionManager::size() const {
    return list_.size();
}

void ActionManager::update(double now) {
    if (!list_.beginPass()) return;
    std::size_t steps = 0;
    for (std::size_t i = 0; i < list_.length(); ++i) {
        Entry& e = list_.at(i);
        if (e.dead) continue;
        std::shared_ptr<Node> target = e.target.lock();
        if (!target) {
            e.dead = true;
            continue;
        }
        if (!inActiveScene(*target)) continue;
        // A paused subtree's actions stand; a subtree paused once runs on its own clock.
        const NodeClock* clock = target->clockInTree();
        if (clock && clock->paused) continue;
        const double time = clock ? clock->time : now;
        if (++steps > kMaxStepsPerPass) {
            logTagged(LogPriority::Warn, "engine", "actions: more than %zu steps in one frame, rest deferred",
                      kMaxStepsPerPass);
            break;
        }
        // Hold the action: its own call step may stop it and so drop the entry's reference.
        std::shared_ptr<Action> action = e.action;
        if (!e.started) {
            action->start(*target, e.startTime);
            e.started = true;
        }
        bool finished = action->step(time);
        if (finished && !e.dead) {
            e.dead = true;
            action->stop();
        }
    }
    list_.endPass();
}

void ActionManager::purge(const Scene& scene) {
    list_.dropScene(scene, stopAction<Entry>);
}

// Released outside the list: an action's destructor (its captured callbacks) may free nodes, whose
// destruction must not find the list half torn down.
void ActionManager::clear() {
    list_.clear(stopAction<Entry>);
}

}  // namespace engine
