// perfect_player: for a challenge score file and a fixed frame step, writes the harness script
// lines that tap each lead note's key on the frame where the note is nearest to y = 310 (or at a
// chosen offset from it), for a play scene built in a given frame, in a challenge run or a
// practice run of a given speed and bar range. See perfect_play.h.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/services/store/files.h"
#include "game/challenge/score_parser.h"
#include "tools/perfect_player/perfect_play.h"

namespace {

// Returns 2 so that main can end with "return usage(...)", which keeps a wrong command line apart
// from the 1 of an unreadable score file. The text goes to stderr because stdout carries the
// script.
int usage(const char* message) {
    std::fprintf(stderr,
                 "perfect_player: %s\n"
                 "usage: perfect_player SCORE.xml --dt SECONDS --build-time SECONDS [--offset SECONDS]\n"
                 "                      [--speed PERCENT] [--from BAR] [--to BAR] [--loop PASSES]\n"
                 "  SCORE.xml      a package score file (scrambled, as under gangxml/)\n"
                 "  --dt           the harness's --fixed-dt\n"
                 "  --build-time   host time of the frame in which the play scene is built (the start\n"
                 "                 button's down, or the frame after the next-song button's tap)\n"
                 "  --offset       seconds added to every tap (0: nearest to y = 310; > 0 late)\n"
                 "  --speed        a practice run's speed, 50 to 100 (default 100)\n"
                 "  --from, --to   its bar range, counted from 1 (default the whole song)\n"
                 "  --loop         with loop on: the passes of the range to plan\n"
                 "Writes 'at T down F X Y' / 'at T up F X Y' lines, then '# result T' (the frame in\n"
                 "which the result screen replaces the play scene; 0 for a loop, which runs until it is\n"
                 "stopped) and '# taps N skipped M'.\n",
                 message);
    return 2;
}

// The whole text must be one finite number. An empty text leaves end at text, "0.5s" stops before
// the terminator, an overflow sets errno (cleared first, since strtod never resets it), and
// isfinite turns away the "inf" and "nan" that strtod accepts. out is overwritten even on failure,
// so callers must not use it then.
bool readNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    // dt 0 and buildTime -1 fail the checks below, which is how a missing option is noticed. A
    // passes of 0 means no loop.
    double dt = 0, buildTime = -1, offset = 0, speed = 100, from = 1, to = 0, passes = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Each option that takes a value maps to its variable here, so all of them share one
        // parsing path; null means the argument is a file name or an unknown option.
        double* target = arg == "--dt"           ? &dt
                         : arg == "--build-time" ? &buildTime
                         : arg == "--offset"     ? &offset
                         : arg == "--speed"      ? &speed
                         : arg == "--from"       ? &from
                         : arg == "--to"         ? &to
                         : arg == "--loop"       ? &passes
                                                 : nullptr;
        if (target) {
            // The next argument is taken as the value whatever it starts with, so "--offset -0.02"
            // works and the minus is not read as an option.
            if (i + 1 >= argc || !readNumber(argv[i + 1], *target))
                return usage(("bad value for " + arg).c_str());
            ++i;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else if (file.empty()) {
            file = arg;
        } else {
            return usage("more than one score file");
        }
    }
    if (file.empty()) return usage("no score file");
    if (!(dt > 0)) return usage("--dt must be positive");
    if (buildTime < 0) return usage("--build-time is required");
    if (!(speed >= 50 && speed <= 100)) return usage("--speed must lie between 50 and 100");
    // The bounds are checked before lround and the casts to int, which keeps the converted values
    // in range.
    if (!(from >= 1 && from <= 100000) || !(to >= 0 && to <= 100000)) return usage("bad bar range");
    if (!(passes >= 0 && passes <= 1000)) return usage("--loop takes 1 to 1000 passes");
    perfect_play::Practice practice;
    practice.settings.speed = static_cast<int>(std::lround(speed));
    practice.settings.fromBar = static_cast<int>(std::lround(from));
    practice.settings.toBar = static_cast<int>(std::lround(to));
    practice.settings.loop = passes >= 1;
    // Without --loop, passes is 0: loop stays off and the count is raised to 1, a single pass
    // through the range.
    practice.passes = std::max(1, static_cast<int>(std::lround(passes)));

    std::string raw;
    if (!engine::readWholeFile(file, raw)) {
        std::fprintf(stderr, "perfect_player: cannot read %s\n", file.c_str());
        return 1;
    }
    // Rounds to the nearest frame because the quotient can fall just short of a whole number: 0.3
    // / 0.1 gives 2.9999999999999996, which truncation would turn into frame 2 instead of 3.
    const long long buildFrame = std::llround(buildTime / dt);
    const perfect_play::Plan plan =
        perfect_play::planTaps(parseScoreFile(raw), dt, buildFrame, offset, practice);
    std::fputs(perfect_play::scriptLines(plan, dt).c_str(), stdout);
    // The plan counts in frames, so the result frame is multiplied back into seconds: frame 300 at
    // dt 0.02 prints 6.0000000000.
    std::printf("# result %.10f\n# taps %zu skipped %d\n", static_cast<double>(plan.resultFrame) * dt,
                plan.taps.size(), plan.skipped);
    return 0;
}
