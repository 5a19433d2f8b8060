// Fixed-step and real-time loop timing on SDL's performance counter.
#include "host/desktop/frame_clock.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"

namespace host {

// Turns ticks of the performance counter into the loop's dt and host time. A turn is beginTurn(),
// the work, endTurn(), then a wait of secondsLeft(). The last two measure from the turnStart_ that
// beginTurn() sets, so it must come first. On a fixed step both values come from the step and the
// turn count, never from measured time.
FrameClock::FrameClock(double fixedDt)
    : fixedDt_(fixedDt),
      frequency_(static_cast<double>(SDL_GetPerformanceFrequency())),
      start_(SDL_GetPerformanceCounter()),
      previous_(start_),
      statsStart_(start_) {}

double FrameClock::seconds(std::uint64_t ticks) const {
    return static_cast<double>(ticks) / frequency_;
}

double FrameClock::beginTurn() {
    turnStart_ = SDL_GetPerformanceCounter();
    if (fixedStep()) {
        // A product, not a running sum: "at 0.7" with a 0.1 s step must not slip a frame.
        hostTime_ = static_cast<double>(++turns_) * fixedDt_;
        return fixedDt_;
    }
    // The cap touches dt alone. After a 3 s stall dt is 0.1 while hostTime_ moves on by 3, so the
    // sum of dt can fall behind host time.
    double dt = std::min(kMaxFrameDt, seconds(turnStart_ - previous_));
    hostTime_ = seconds(turnStart_ - start_);
    previous_ = turnStart_;
    return dt;
}

void FrameClock::endTurn() {
    if (fixedStep()) return;
    std::uint64_t now = SDL_GetPerformanceCounter();
    double spent = seconds(now - turnStart_);
    ++statsFrames_;
    statsWork_ += spent;
    double statsSeconds = seconds(now - statsStart_);
    if (statsSeconds >= kStatsPeriod) {
        logTagged(engine::LogPriority::Debug, "host", "%d frames in %.1f s, %.2f ms of work per frame",
                  statsFrames_, statsSeconds, 1000.0 * statsWork_ / statsFrames_);
        statsFrames_ = 0;
        statsWork_ = 0.0;
        statsStart_ = now;
    }
}

double FrameClock::secondsLeft() const {
    if (fixedStep()) return 0.0;
    return std::max(0.0, kFramePeriod - seconds(SDL_GetPerformanceCounter() - turnStart_));
}

}  // namespace host
