// The timing model of the play scene and the taps it plans (see perfect_play.h).
#include "tools/perfect_player/perfect_play.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/challenge/play_rules.h"
#include "game/challenge/practice_rules.h"

namespace perfect_play {

namespace {

constexpr double kSlack = 1e-9;  // the engine's slack on due times
constexpr long long kNever = std::numeric_limits<long long>::max();

// The engine's rule for durations: negative or NaN is 0.
double sanitize(double seconds) {
    return seconds > 0.0 ? seconds : 0.0;
}

// The first frame k >= minFrame whose time k x dt reaches `due`.
long long firstFrameAt(double due, double dt, long long minFrame) {
    if (!std::isfinite(due)) return kNever;
    long long k = static_cast<long long>(std::ceil((due - kSlack) / dt));
    while (static_cast<double>(k) * dt + kSlack < due) ++k;
    while (k - 1 >= minFrame && static_cast<double>(k - 1) * dt + kSlack >= due) --k;
    return std::max(k, minFrame);
}

double timeOf(long long frame, double dt) {
    return static_cast<double>(frame) * dt;
}

// A note's height after `seconds` of a fall that lasts `fall`, as the move action computes it.
float heightAfter(double seconds, double fall) {
    const double p = std::min(1.0, std::max(0.0, seconds / fall));
    return static_cast<float>(play_rules::kSpawnY + (play_rules::kEndY - play_rules::kSpawnY) * p);
}

}  // namespace

bool keyPoint(const std::string& key, float& x, float& y) {
    // white_up.png is 58 wide; black_up.png is 110 x 337 with the key itself at x 24 ... 85.
    for (const play_rules::KeyPlace& place : play_rules::keyboard()) {
        if (place.name != key) continue;
        if (place.black) {
            x = place.x + 54.5f * place.scaleX;
            y = place.y + 337.0f * place.scaleY / 2;
        } else {
            x = place.x + 58.0f * place.scaleX / 2;
            y = place.y + 60.0f;  // below the black keys, which start 118 points higher
        }
        return true;
    }
    return false;
}

Plan planTaps(const ParsedScore& score, double dt, long long buildFrame, double offset,
              const Practice& practice) {
    Plan plan;
    if (!(dt > 0.0)) return plan;
    const int32_t bars = std::max<int32_t>(score.barCount, 0);
    const practice_rules::Settings settings = practice_rules::clamped(practice.settings, bars);
    const int speed = settings.speed;
    const double interval = sanitize(practice_rules::atSpeed(static_cast<double>(score.barInterval), speed));
    const double fall = practice_rules::atSpeed(play_rules::kFallSeconds, speed);

    // The bar clock: a call per bar of the course, then (without loop) the call that ends the song.
    practice_rules::BarCourse course(bars, settings);
    const long long barCalls = settings.loop ? static_cast<long long>(course.barsPerPass()) * practice.passes
                                             : course.barsPerPass() + 1;
    std::vector<long long> calls;
    std::vector<practice_rules::BarStep> steps;
    long long call = firstFrameAt(timeOf(buildFrame, dt) + play_rules::kCountIn, dt, buildFrame + 1);
    for (long long j = 0; j < barCalls && call != kNever; ++j) {
        calls.push_back(call);
        steps.push_back(course.next());
        call = firstFrameAt(timeOf(call, dt) + interval, dt, call + 1);
    }
    if (calls.empty() || static_cast<long long>(calls.size()) != barCalls)
        return plan;  // an endless interval
    const long long stop =
        settings.loop
            ? kNever
            : firstFrameAt(timeOf(calls.back(), dt) + practice_rules::atSpeed(play_rules::kEndDelay, speed),
                           dt, calls.back() + 1);
    plan.resultFrame = settings.loop ? 0 : stop;

    // Where the nearest frame to the target height lies, counted from the spawn frame: the tap
    // sent with frame spawn + m + 1 sees the height of frame spawn + m.
    const double target = (play_rules::kSpawnY - play_rules::kPerfectMiddleY) /
                              (play_rules::kSpawnY - play_rules::kEndY) * fall +
                          offset;

    for (std::size_t c = 0; c < calls.size(); ++c) {
        if (steps[c].end) continue;
        const Bar& bar = score.leadBars[static_cast<std::size_t>(steps[c].bar)];
        // A new bar takes the cursors over: a step of this bar due on that frame or later ends.
        const long long cut = c + 1 < calls.size() ? calls[c + 1] : kNever;
        long long frame = calls[c];
        for (std::size_t i = 0; i < bar.size(); ++i) {
            if (i > 0 && frame >= cut) break;
            if (frame >= stop) break;
            const std::string name = noteName(bar[i]);
            if (play_rules::laneOf(name)) {
                PlannedTap tap;
                tap.spawnFrame = frame;
                tap.note = name;
                tap.key = play_rules::keyOfNote(name + ".mp3");
                // The end of the fall removes the note in the frame that reaches spawn + the fall,
                // after that frame's input: a tap sent with that frame still meets it.
                const long long gone = firstFrameAt(timeOf(frame, dt) + fall, dt, frame + 1);
                long long m = static_cast<long long>(std::floor(target / dt));
                if (std::fabs(double(m + 1) * dt - target) < std::fabs(double(m) * dt - target)) ++m;
                m = std::clamp<long long>(m, 0, gone - frame - 1);
                tap.tapFrame = frame + m + 1;
                tap.heightAtTap = heightAfter(timeOf(frame + m, dt) - timeOf(frame, dt), fall);
                if (keyPoint(tap.key, tap.x, tap.y) && tap.tapFrame <= stop)
                    plan.taps.push_back(tap);
                else
                    ++plan.skipped;
            }
            if (i + 1 < bar.size()) {
                const double wait =
                    sanitize(practice_rules::atSpeed(play_rules::gapSeconds(noteGap(bar[i])), speed));
                frame = firstFrameAt(timeOf(frame, dt) + wait, dt, frame);
                if (frame == kNever) break;
            }
        }
    }
    std::stable_sort(plan.taps.begin(), plan.taps.end(),
                     [](const PlannedTap& a, const PlannedTap& b) { return a.tapFrame < b.tapFrame; });
    return plan;
}

std::string scriptLines(const Plan& plan, double dt) {
    struct Line {
        long long frame;
        std::string text;
    };
    std::vector<Line> lines;
    std::vector<long long> busyUntil;  // by finger - 1: the frame of its last up
    char buf[160];
    for (const PlannedTap& tap : plan.taps) {
        std::size_t finger = 0;
        while (finger < busyUntil.size() && busyUntil[finger] >= tap.tapFrame) ++finger;
        if (finger == busyUntil.size()) busyUntil.push_back(0);
        busyUntil[finger] = tap.tapFrame + 1;
        std::snprintf(buf, sizeof buf, "at %.10f down %zu %.1f %.1f  # %s", timeOf(tap.tapFrame, dt),
                      finger + 1, double(tap.x), double(tap.y), tap.note.c_str());
        lines.push_back({tap.tapFrame, buf});
        std::snprintf(buf, sizeof buf, "at %.10f up %zu %.1f %.1f", timeOf(tap.tapFrame + 1, dt), finger + 1,
                      double(tap.x), double(tap.y));
        lines.push_back({tap.tapFrame + 1, buf});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.frame < b.frame; });
    std::string out;
    for (const Line& line : lines) out += line.text + "\n";
    return out;
}

}  // namespace perfect_play
