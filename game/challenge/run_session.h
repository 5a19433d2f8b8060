// What the challenge screens hand to one another besides the session values of game/app/session.h:
// the practice settings the next play scene runs with, and what the last run hands to the result
// screen beyond its four counts. Plain process-wide globals, like the session values; main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "game/challenge/practice_rules.h"

// What the next play scene plays: a challenge run, or a practice run with its settings (a practice
// run at the default settings plays as a challenge run does, but keeps no result and unlocks
// nothing). The practice sheet's start button sets it; the song list's start button sets it back
// to a challenge run; a replay keeps it.
struct PlayChoice {
    bool practice = false;
    practice_rules::Settings settings;
};
extern PlayChoice playChoice;

struct RunExtras {
    bool practice = false;
    practice_rules::Settings settings;         // as played, brought into the song's range
    int endSpeed = practice_rules::kMaxSpeed;  // the speed at the end (a speed-up raises it)
    int32_t wrongPresses = 0;                  // presses that judged no note
    std::vector<double> offsets;               // seconds, of each judged tap (none in wait mode)
    int cleanPasses = 0;
};

// Set when the play scene is built and filled by it; read by the result screen.
extern RunExtras lastRun;
