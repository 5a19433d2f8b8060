// The timer list: weakly held targets, scheduling order kept, at most one call per timer per frame.
#include "engine/core/scheduler.h"

#include "engine/core/actions.h"
#include "engine/core/log.h"
#include "engine/core/node_clock.h"

namespace engine {

struct Scheduler::Entry {
    int id = 0;
    std::weak_ptr<Node> target;
    const Node* key = nullptr;  // identity only; never dereferenced
    std::shared_ptr<TimerCallback> callback;
    double interval = 0.0;
    unsigned repeat = 0;
    unsigned long long calls = 0;
    double due = 0.0;       // engine time of the next call
    double lastTime = 0.0;  // engine time of the previous call's frame (or of scheduling)
    long long lastFrame = -1;
    bool dead = false;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    clear();
}

bool Scheduler::add(Node& target, int id, TimerCallback callback, double interval, unsigned repeat,
                    double delay, double now) {
    std::weak_ptr<Node> weak = target.weak_from_this();
    if (weak.expired() || !callback) {
        if (weak.expired())
            logTagged(LogPriority::Warn, "engine", "schedule on a node not held by a shared_ptr");
        return false;
    }
    auto entry = std::make_unique<Entry>();
    entry->id = id;
    entry->target = std::move(weak);
    entry->key = &target;
    entry->callback = std::make_shared<TimerCallback>(std::move(callback));
    entry->interval = sanitizeSeconds(interval);
    entry->repeat = repeat;
    entry->due = now + sanitizeSeconds(delay);
    entry->lastTime = now;
    list_.add(std::move(entry));
    return true;
}

namespace {
void nothing(auto&) {}
}  // namespace

void Scheduler::remove(const Node& target, int id) {
    list_.drop([&](const Entry& e) { return e.key == &target && e.id == id; }, nothing<Entry>);
}

void Scheduler::removeAll(const Node& target) {
    list_.dropAll(target, nothing<Entry>);
}

std::size_t Scheduler::count(const Node& target) const {
    return list_.count(target);
}

std::size_t Scheduler::size() const {
    return list_.size();
}

void Scheduler::update(double now, long long frame) {
    if (!list_.beginPass()) return;
    std::size_t calls = 0;
    for (std::size_t i = 0; i < list_.length(); ++i) {
        Entry* e = &list_.at(i);
        if (e->dead || e->lastFrame == frame) continue;
        std::shared_ptr<Node> target = e->target.lock();
        if (!target) {
            e->dead = true;
            continue;
        }
        const Scene* scene = target->scene();
        if (!scene || !scene->isActive()) continue;
        // A paused subtree's timers stand; a subtree paused once runs on its own clock.
        const NodeClock* clock = target->clockInTree();
        if (clock && clock->paused) continue;
        const double time = clock ? clock->time : now;
        if (time + kTimeEpsilon < e->due) continue;
        if (++calls > kMaxCallsPerPass) {
            logTagged(LogPriority::Warn, "engine", "timers: more than %zu calls in one frame, rest deferred",
                      kMaxCallsPerPass);
            break;
        }
        double dt = time - e->lastTime;
        e->lastTime = time;
        e->lastFrame = frame;
        // The next call counts from this frame's time: overshoot is dropped.
        e->due = time + e->interval;
        ++e->calls;
        if (e->repeat != kRepeatForever && e->calls > e->repeat) e->dead = true;
        // Hold the callback: it may unschedule itself, and scheduling may grow the list.
        std::shared_ptr<TimerCallback> callback = e->callback;
        (*callback)(dt);
    }
    list_.endPass();
}

void Scheduler::purge(const Scene& scene) {
    list_.dropScene(scene, nothing<Entry>);
}

void Scheduler::clear() {
    list_.clear(nothing<Entry>);
}

}  // namespace engine
