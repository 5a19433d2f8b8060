// The rules of a practice run that do not need a screen: its settings (speed, wait mode, a bar
// range with loop and speed-up), how its times follow from the speed, the order in which the bar
// clock plays the bars, when a clean pass speeds the loop up, and how wait mode judges. A practice
// run with the default settings is a challenge run exactly. Plain functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/challenge/play_rules.h"

namespace practice_rules {

// Speed in percent of the song's own tempo: 50 ... 100 on the sheet, in steps of 10; a clean pass
// with speed-up on adds 5, up to 100.
inline constexpr int kMinSpeed = 50;
inline constexpr int kMaxSpeed = 100;
inline constexpr int kSpeedStep = 10;
inline constexpr int kRampStep = 5;

struct Settings {
    int speed = kMaxSpeed;  // percent
    bool wait = false;      // the run waits at the middle of the perfect band for the lead note's key
    int fromBar = 1;        // first bar played, counted from 1
    int toBar = 0;          // last bar played, counted from 1; 0: the song's last bar
    bool loop = false;      // after the last bar start again at the first, until the player stops
    bool ramp = false;      // with loop: a clean pass raises the speed by kRampStep
    bool operator==(const Settings&) const = default;
};

// True for the settings of a challenge run (full speed, no waiting, the whole song once).
bool isChallenge(const Settings& settings);

// The settings with every value brought into its range: speed clamped to 50 ... 100, the bars to
// the song's 1 ... barCount (toBar 0 stays 0, meaning the last bar; a toBar before fromBar becomes
// fromBar), speed-up only with loop.
Settings clamped(Settings settings, int32_t barCount);

// A duration of the run at `speed` percent: seconds / (speed / 100). Every time of a run goes
// through this (bar interval, gaps, the fall, the backing's delay, the end delay) except the
// count-in. At 100 it returns `seconds` unchanged.
double atSpeed(double seconds, int speed);

// The settings as stored per song ("speed=70 wait=1 from=2 to=5 loop=1 ramp=0") and read back;
// a missing or unreadable field keeps its default.
std::string settingsText(const Settings& settings);
Settings parseSettings(const std::string& text);

// One call of the bar clock: the bar to start (counted from 0), or the end of the run.
struct BarStep {
    bool end = false;
    int32_t bar = 0;
    int pass = 0;            // how many times the range has been played before this bar
    bool passStart = false;  // the first bar of a pass (a loop starts again here)
};

// The bars a run plays, in order: the range once, or again and again with loop. Without a range
// and loop it is bars 0 ... barCount - 1 then the end, the challenge run's barCount + 1 calls.
class BarCourse {
public:
    BarCourse() = default;  // no bars: the first call ends the run
    BarCourse(int32_t barCount, const Settings& settings);
    // What the next call of the bar clock does. After the end it stays at the end.
    BarStep next();
    // The bars of one pass (0 for a song without bars).
    int32_t barsPerPass() const { return last_ >= first_ ? last_ - first_ + 1 : 0; }
    int32_t firstBar() const { return first_; }
    int32_t lastBar() const { return last_; }

private:
    int32_t first_ = 0, last_ = -1;  // counted from 0, inclusive
    bool loop_ = false;
    int32_t cursor_ = 0;
    int pass_ = 0;
    bool ended_ = false;
};

// The speed-up after a clean pass: each lead note of a pass is counted when it appears and when it
// is judged or falls unplayed; once a pass has no bar left to start and every note of it is
// settled, a pass whose notes were all perfect or good (and had at least one) raises the speed by
// kRampStep, up to kMaxSpeed. The new speed applies from the next start of the range.
class PassRamp {
public:
    explicit PassRamp(int speed) : speed_(speed) {}
    void noteSpawned(int pass);
    void noteSettled(int pass, play_rules::Judgement judgement);
    // No more bar of `pass` will start (the next pass began, or the run ends).
    void passClosed(int pass);
    // The speed to play the next pass at.
    int speed() const { return speed_; }
    // Passes that were clean so far.
    int cleanPasses() const { return cleanPasses_; }

private:
    struct Tally {
        int spawned = 0, settled = 0, clean = 0;
        bool closed = false, counted = false;
    };
    Tally& tally(int pass);
    void settleIfDone(int pass);

    int speed_;
    int cleanPasses_ = 0;
    std::vector<Tally> passes_;
};

// Wait mode: a lead note stops once it has reached the middle of the perfect band.
bool reachedMiddle(float y);
// Wait mode judges a tap as the challenge does, except that nothing is late: a note judged at or
// below the middle counts as perfect (the run would have waited for it there).
play_rules::Judgement judgeWaiting(float y);

}  // namespace practice_rules
