// What the result screen shows of a run beyond the counts: a practice run's settings in one line,
// and the timing of the taps (mean offset, spread, a small histogram) with the calibrate button that
// stores the player's input offset. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "game/challenge/practice_rules.h"
#include "game/challenge/tap_timing.h"

namespace engine {
class Node;
class Picture;
}  // namespace engine

// "练习 · 速度 70% · 等待 · 第 2-3 小节 · 循环": how a practice run was played (the speed at its end).
std::string practiceLine(const practice_rules::Settings& settings, int endSpeed);

// Names of the widgets, for the tree dump and tests.
inline constexpr const char* kTimingLabelName = "timing-figures";
inline constexpr const char* kHistogramName = "timing-histogram";
inline constexpr const char* kCalibrateName = "calibrate";

// Adds the timing line, the histogram (its baseline centred at (x, y)) and the calibrate button to
// `parent`;
// nothing when no tap was timed. The button stores calibratedOffsetMs(mean) under
// tap_timing::kInputOffsetKey and flushes; the line then names the new offset.
void addTimingFigures(engine::Node& parent, const tap_timing::Figures& figures, float x, float y);
