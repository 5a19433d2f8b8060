// The keyboard's movement and glide rules as plain arithmetic: where an arrow moves the strip and
// the slider, where the slider puts the strip, and which white key a gliding finger plays next.
#pragma once

#include <optional>

// The four arrow buttons of a keyboard's navigation row, in their order on the row.
enum class Arrow { PageBack, StepBack, StepForward, PageForward };

// The strip's x and the slider's percentage (unused on a panel without a slider).
struct StripState {
    float x = 0.0f;
    int percent = 0;
};

// Where the strip (and the slider, on a panel with one) ends up when `arrow` is released.
// Back means towards lower notes (x grows), forward towards higher ones. The page arrows move 1280
// and snap an overshoot back to 0 or -5120; the step arrows move 128 and may overshoot by up to 128.
// Percentages come back clamped to 0 ... 100, as the slider keeps them.
StripState arrowMove(Arrow arrow, StripState state, bool hasSlider);

// The strip's x for a slider percentage: 0 % is x 0, 100 % is x -5120 (formed in double precision).
float stripXForPercent(int percent);
// The other way: the slider percentage that shows the strip at `x`, rounded to the nearest.
int percentForStripX(float x);

// The glide: a finger that came down at x `began` on white key `touched` and is now at x `now`,
// with the glide counter at `step`, plays white key touched + step once it is more than
// 128 * step right of where it began, or white key touched - step once it is more than that left.
// Returns that white index (which may lie outside 0 ... 49), or nothing while no step is due.
std::optional<int> glideTarget(float began, float now, int step, int touched);
