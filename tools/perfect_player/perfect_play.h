// A model of the play scene's timing on a fixed frame step, for the perfect-player tool and the
// tests: on which frame each lead note appears, on which frame a tap meets it nearest to the middle
// of the perfect band, and when the result screen follows. Plain functions, any thread.
//
// The model follows the engine's rules: frame k has engine time k x dt; the scene built during
// frame B runs from frame B + 1; a timer or wait started at time t completes on the first frame
// whose time is >= t + duration (1 ns of slack); the bar clock's first call comes on the first
// frame at or after build + 4.0 s and each next one on the first frame at or after the previous
// call's frame + interval, at most one per frame; timers run before actions within a frame, and a
// zero wait started by a timer or an action completes in that same frame. Input sent with frame k
// is judged before that frame moves the notes, so it sees their heights of frame k - 1.
#pragma once

#include <string>
#include <vector>

#include "game/challenge/practice_rules.h"
#include "game/challenge/score_parser.h"

namespace perfect_play {

struct PlannedTap {
    long long spawnFrame;  // the frame in which the note appears at the top
    long long tapFrame;    // the frame with which the finger comes down (it is lifted one later)
    std::string note;      // the note name "s"
    std::string key;       // the key it falls onto ("c" ... "b", "cm" ... "am")
    float x, y;            // canvas point on that key
    float heightAtTap;     // the note's y as the tap sees it
};

struct Plan {
    std::vector<PlannedTap> taps;  // in tap order (spawn order within a frame)
    long long resultFrame = 0;     // the frame in which the result screen replaces the play scene;
                                   // 0 for a loop, which runs until the player stops it
    int skipped = 0;               // lead notes that appear but cannot be met (no key, or too late)
};

// A practice run to plan: its settings (speed, bar range, loop; wait mode and speed-up are not
// modelled) and, with loop, how many passes of the range to plan.
struct Practice {
    practice_rules::Settings settings;
    int passes = 1;
};

// Plans the taps for `score` when the play scene is built during frame `buildFrame` of a run with
// step `dt` seconds. `offset` (seconds) shifts every tap from the moment the note crosses y = 310
// (0: the nearest frame; at full speed the judgement bands lie about -0.15, -0.11, +0.11 and
// +0.15 s away, at a lower speed as much longer as the fall). `practice`: the run's settings (by
// default a challenge run).
Plan planTaps(const ParsedScore& score, double dt, long long buildFrame, double offset = 0.0,
              const Practice& practice = {});

// Where a finger lands on a key of the one-octave keyboard: low on a white key (under the black
// keys), in the middle of a black one. False for a name that is no key.
bool keyPoint(const std::string& key, float& x, float& y);

// The harness script lines of a plan: "at T down F X Y" and, a frame later, "at T up F X Y", with
// T = frame x dt, fingers from 1 up so that no finger is reused while it is down.
std::string scriptLines(const Plan& plan, double dt);

}  // namespace perfect_play
