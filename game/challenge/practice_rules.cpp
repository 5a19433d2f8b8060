// Practice settings, the speed of a run's times, the bar course, the speed-up and wait mode's
// judgement (see practice_rules.h).
#include "game/challenge/practice_rules.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace practice_rules {

// ramp is not tested, since it does nothing without loop. A toBar naming the last bar by number
// fails here until clamped() has turned it into 0.
bool isChallenge(const Settings& settings) {
    return settings.speed == kMaxSpeed && !settings.wait && settings.fromBar <= 1 && settings.toBar == 0 &&
           !settings.loop;
}

Settings clamped(Settings settings, int32_t barCount) {
    settings.speed = std::clamp(settings.speed, kMinSpeed, kMaxSpeed);
    // At least 1, because std::clamp needs a lower bound no greater than the upper one.
    const int32_t last = std::max<int32_t>(barCount, 1);
    settings.fromBar = std::clamp<int32_t>(settings.fromBar, 1, last);
    // fromBar has to be in range first, as it is the lower bound here: from=8 to=3 in a song of 10
    // bars gives 8 and 8.
    if (settings.toBar != 0) settings.toBar = std::clamp<int32_t>(settings.toBar, settings.fromBar, last);
    // The last bar has one spelling, 0, so equal choices compare equal and the full range can pass
    // isChallenge().
    if (settings.toBar == last) settings.toBar = 0;
    settings.ramp = settings.ramp && settings.loop;
    return settings;
}

double atSpeed(double seconds, int speed) {
    // Skips the division so that full speed keeps the exact value. Below it, 2 s at 50 percent
    // becomes 4 s.
    if (speed == kMaxSpeed) return seconds;
    return seconds / (std::clamp(speed, kMinSpeed, kMaxSpeed) / 100.0);
}

std::string settingsText(const Settings& settings) {
    std::ostringstream out;
    out << "speed=" << settings.speed << " wait=" << settings.wait << " from=" << settings.fromBar
        << " to=" << settings.toBar << " loop=" << settings.loop << " ramp=" << settings.ramp;
    return out.str();
}

Settings parseSettings(const std::string& text) {
    Settings settings;
    std::istringstream in(text);
    std::string field;
    while (in >> field) {
        const std::size_t eq = field.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = field.substr(0, eq), value = field.substr(eq + 1);
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // strtol accepts an empty value as 0, hence the separate test. The limits keep the cast to
        // int in range and also drop numbers that strtol saturated. Whether a value suits the song
        // is left to clamped().
        if (value.empty() || *end != '\0' || number < -100000 || number > 100000) continue;
        const int n = static_cast<int>(number);
        if (name == "speed") settings.speed = n;
        if (name == "wait") settings.wait = n != 0;
        if (name == "from") settings.fromBar = n;
        if (name == "to") settings.toBar = n;
        if (name == "loop") settings.loop = n != 0;
        if (name == "ramp") settings.ramp = n != 0;
    }
    return settings;
}

BarCourse::BarCourse(int32_t barCount, const Settings& settings) {
    // Leaves last_ at -1, below first_, which next() takes as the end.
    if (barCount <= 0) return;
    const Settings s = clamped(settings, barCount);
    first_ = s.fromBar - 1;
    last_ = s.toBar == 0 ? barCount - 1 : s.toBar - 1;
    loop_ = s.loop;
    cursor_ = first_;
}

BarStep BarCourse::next() {
    BarStep step;
    // Taken before the cursor moves on, so the last bar of a pass still carries its own pass
    // number. Looping over bars 1 and 2 gives (bar 1, pass 0), (bar 2, pass 0), (bar 1, pass 1).
    step.pass = pass_;
    if (ended_ || last_ < first_) {
        step.end = true;
        return step;
    }
    step.bar = cursor_;
    step.passStart = cursor_ == first_;
    if (cursor_ < last_) {
        ++cursor_;
    } else if (loop_) {
        cursor_ = first_;
        ++pass_;
    } else {
        ended_ = true;  // the call after this one ends the run
    }
    return step;
}

PassRamp::Tally& PassRamp::tally(int pass) {
    if (pass < 0) pass = 0;
    // Growing the vector may move its entries, so a returned reference holds only until a later
    // pass is first asked for.
    if (static_cast<std::size_t>(pass) >= passes_.size()) passes_.resize(static_cast<std::size_t>(pass) + 1);
    return passes_[static_cast<std::size_t>(pass)];
}

void PassRamp::noteSpawned(int pass) {
    ++tally(pass).spawned;
}

void PassRamp::noteSettled(int pass, play_rules::Judgement judgement) {
    Tally& t = tally(pass);
    ++t.settled;
    if (judgement == play_rules::Judgement::Perfect || judgement == play_rules::Judgement::Good) ++t.clean;
    settleIfDone(pass);
}

void PassRamp::passClosed(int pass) {
    tally(pass).closed = true;
    settleIfDone(pass);
}

void PassRamp::settleIfDone(int pass) {
    Tally& t = tally(pass);
    // Equal counts alone prove nothing while the pass is open: they also match between two notes.
    // Closing and the last settled note may come in either order, so both callers check here, and
    // counted stops a second raise.
    if (t.counted || !t.closed || t.settled < t.spawned) return;
    t.counted = true;
    // One early or late note leaves clean below spawned, and the speed stays. At 95 a clean pass
    // gives 100; later ones still count in cleanPasses_.
    if (t.spawned > 0 && t.clean == t.spawned) {
        ++cleanPasses_;
        speed_ = std::min(kMaxSpeed, speed_ + kRampStep);
    }
}

bool reachedMiddle(float y) {
    return y <= play_rules::kPerfectMiddleY;
}

play_rules::Judgement judgeWaiting(float y) {
    // Tested first, so the late zone below 270 never reaches judgeHeight(): y = 200 is Perfect
    // here. Above the middle the usual bands hold, 345 Good and 360 Early.
    if (reachedMiddle(y)) return play_rules::Judgement::Perfect;
    return play_rules::judgeHeight(y);
}

}  // namespace practice_rules
