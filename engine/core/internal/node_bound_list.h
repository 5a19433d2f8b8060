// Entries bound weakly to nodes (the action list and the timer list), kept in the order they were
// added. During a pass entries are only marked dead; they are swept after it, so a callback that
// adds or drops entries never invalidates the pass. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/node.h"

namespace engine {

// `Entry` has: std::weak_ptr<Node> target; const Node* key (identity only); bool dead.
template <class Entry>
class NodeBoundList {
public:
    // Marks every live entry for which `match(entry)` holds as dead, calling `onDrop(entry)` on
    // each, then sweeps unless a pass is running. Returns whether any entry matched.
    template <class Match, class OnDrop>
    bool drop(Match match, OnDrop onDrop) {
        bool any = false;
        for (auto& e : entries_) {
            if (!e->dead && match(*e)) {
                e->dead = true;
                onDrop(*e);
                any = true;
            }
        }
        if (any && !updating_) sweep();
        return any;
    }

    // Drops the entries of `target`.
    template <class OnDrop>
    bool dropAll(const Node& target, OnDrop onDrop) {
        return drop([&](const Entry& e) { return e.key == &target; }, onDrop);
    }

    // Drops the entries whose target belongs to `scene`, or has died.
    template <class OnDrop>
    void dropScene(const Scene& scene, OnDrop onDrop) {
        drop(
            [&](const Entry& e) {
                std::shared_ptr<Node> target = e.target.lock();
                return !target || target->scene() == &scene;
            },
            onDrop);
    }

    // Live entries of `target` (whose target is still alive).
    std::size_t count(const Node& target) const {
        return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
            return !e->dead && e->key == &target && !e->target.expired();
        }));
    }

    std::size_t size() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
    }

    void add(std::unique_ptr<Entry> entry) { entries_.push_back(std::move(entry)); }

    // Removes the dead entries, keeping the order of the others. The dead ones are destroyed last,
    // outside the list: their destructors may run game code that adds entries.
    void sweep() {
        std::vector<std::unique_ptr<Entry>> dead;
        auto keep =
            std::stable_partition(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; });
        for (auto it = keep; it != entries_.end(); ++it) dead.push_back(std::move(*it));
        entries_.erase(keep, entries_.end());
    }

    // Empties the list; the entries are released outside it, for the same reason.
    template <class OnDrop>
    void clear(OnDrop onDrop) {
        std::vector<std::unique_ptr<Entry>> old;
        old.swap(entries_);
        for (auto& e : old) onDrop(*e);
        old.clear();
    }

    // By index: entries added during a pass are reached in the same pass.
    std::size_t length() const { return entries_.size(); }
    Entry& at(std::size_t i) { return *entries_[i]; }

    // Marks a pass; returns false when one is running already (no nested passes).
    bool beginPass() {
        if (updating_) return false;
        updating_ = true;
        return true;
    }
    void endPass() {
        updating_ = false;
        sweep();
    }
    bool inPass() const { return updating_; }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
    bool updating_ = false;
};

}  // namespace engine
