// The action list: weakly held targets, start order kept, finished and stopped entries swept
// after each pass.
#include "engine/core/action_manager.h"

#include <algorithm>

#include "engine/core/actions.h"
#include "engine/core/node.h"
#include "engine/services/log.h"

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

void ActionManager::add(Node& target, std::shared_ptr<Action> action, double now) {
    if (!action) return;
    std::weak_ptr<Node> weak = target.weak_from_this();
    if (weak.expired()) {
        logTagged(LogPriority::Warn, "engine", "runAction on a node not held by a shared_ptr: ignored");
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->target = std::move(weak);
    entry->key = &target;
    entry->action = std::move(action);
    entry->startTime = now;
    entries_.push_back(std::move(entry));
}

void ActionManager::remove(const Node& target, const Action& action) {
    for (auto& e : entries_) {
        if (!e->dead && e->key == &target && e->action.get() == &action) {
            e->dead = true;
            e->action->stop();
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAll(const Node& target) {
    bool any = false;
    for (auto& e : entries_) {
        if (!e->dead && e->key == &target) {
            e->dead = true;
            e->action->stop();
            any = true;
        }
    }
    if (any && !updating_) compact();
}

std::size_t ActionManager::count(const Node& target) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return !e->dead && e->key == &target && !e->target.expired();
    }));
}

std::size_t ActionManager::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
}

void ActionManager::update(double now) {
    if (updating_) return;
    updating_ = true;
    std::size_t steps = 0;
    // By index: entries appended by call steps are reached in this same pass.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->dead) continue;
        std::shared_ptr<Node> target = entries_[i]->target.lock();
        if (!target) {
            entries_[i]->dead = true;
            continue;
        }
        if (!inActiveScene(*target)) continue;
        if (++steps > kMaxStepsPerPass) {
            logTagged(LogPriority::Warn, "engine", "actions: more than %zu steps in one frame, rest deferred",
                      kMaxStepsPerPass);
            break;
        }
        // Hold the action: its own call step may stop it and so drop the entry's reference.
        std::shared_ptr<Action> action = entries_[i]->action;
        if (!entries_[i]->started) {
            action->start(*target, entries_[i]->startTime);
            entries_[i]->started = true;
        }
        bool finished = action->step(now);
        // `entries_` may have grown (reallocated) during the step; index again.
        Entry& e = *entries_[i];
        if (finished && !e.dead) {
            e.dead = true;
            action->stop();
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::purge(const Scene& scene) {
    for (auto& e : entries_) {
        if (e->dead) continue;
        std::shared_ptr<Node> target = e->target.lock();
        if (!target || target->scene() == &scene) {
            e->dead = true;
            e->action->stop();
        }
    }
    if (!updating_) compact();
}

void ActionManager::clear() {
    // Release outside the vector: an action's destructor (its captured callbacks) may free nodes,
    // whose destruction must not find the list half torn down.
    std::vector<std::unique_ptr<Entry>> old;
    old.swap(entries_);
    for (auto& e : old) e->action->stop();
    old.clear();
}

void ActionManager::compact() {
    std::vector<std::unique_ptr<Entry>> dead;
    auto keep =
        std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; });
    for (auto it = keep; it != entries_.end(); ++it) dead.push_back(std::move(*it));
    entries_.erase(keep, entries_.end());
    // `dead` goes now; its destructors may run game code that starts actions (appending is fine).
}

}  // namespace engine
