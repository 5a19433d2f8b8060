// The host's clock, the only one the game has: each loop turn's dt and host time, either a fixed
// step (dt exactly the step, host time the step times the turn number) or real time (measured,
// with a long stall counted as kMaxFrameDt). A real-time run also logs frame statistics every
// kStatsPeriod seconds; the host waits out the rest of each 60 Hz frame (secondsLeft()). Main thread.
#pragma once

#include <cstdint>

namespace host {

class FrameClock {
public:
    // A real-time frame longer than this (a stall, a debugger) counts as this long, so the game
    // never sees time jump. Seconds.
    static constexpr double kMaxFrameDt = 0.1;
    // Frame-rate cap of a real-time run (the window does not wait for the vertical blank). Seconds.
    static constexpr double kFramePeriod = 1.0 / 60.0;
    static constexpr double kStatsPeriod = 10.0;

    // `fixedDt` > 0: a fixed step of that many seconds; otherwise real time.
    explicit FrameClock(double fixedDt);

    bool fixedStep() const { return fixedDt_ > 0.0; }
    // Starts a loop turn and returns its dt in seconds; hostTime() is then the turn's time.
    double beginTurn();
    // Seconds since the loop started (it keeps running while the game is in the background).
    double hostTime() const { return hostTime_; }
    // Ends a real-time turn's work: counts it in the statistics. Does nothing on a fixed step.
    void endTurn();
    // Seconds until the next real-time turn is due (the rest of the frame period), 0 when it is
    // due now; always 0 on a fixed step, which runs as fast as the machine goes.
    double secondsLeft() const;

private:
    double seconds(std::uint64_t ticks) const;

    double fixedDt_;
    double frequency_;
    std::uint64_t start_;
    std::uint64_t previous_;
    std::uint64_t turnStart_ = 0;
    double hostTime_ = 0.0;
    long long turns_ = 0;
    // Statistics since statsStart_.
    int statsFrames_ = 0;
    double statsWork_ = 0.0;
    std::uint64_t statsStart_;
};

}  // namespace host
