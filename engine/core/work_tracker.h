// Counts background work that has been started but whose result has not yet reached the main
// thread (texture loads, HTTP requests, the game's preload thread). A fixed-step run waits for it
// to drain before every frame, which is what makes such a run repeat byte for byte. Thread-safe.
#pragma once

#include <condition_variable>
#include <mutex>

namespace engine {

class WorkTracker {
public:
    void begin() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++pending_;
    }
    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_ > 0 && --pending_ == 0) idle_.notify_all();
    }
    void waitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    int pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
};

}  // namespace engine
