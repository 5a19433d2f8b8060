// The timing of the player's taps: how early or late each judged tap came against the moment its
// note crossed the middle of the perfect band, the figures of a run (mean, spread, histogram), and
// the player's input offset, calibrated from that mean, with which later taps are judged. Plain
// functions, any thread.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tap_timing {

// How fast a lead note falls at full speed: 536 points in 2.0 s.
inline constexpr double kFallPointsPerSecond = 268.0;

// The offset of a tap that met its note at height `y` (as the judgement sees it) in a run at
// `speed` percent: the seconds since the note crossed y = 310, negative when the tap was early.
// At a lower speed the note falls slower, so the same height is a longer time.
double offsetSeconds(float y, int speed);

// Where a tap at time t is judged with the input offset `inputOffsetMs`: where its note stood at
// t + offset. `y` is its height at t. An offset of 0 gives `y` itself, the challenge's judgement.
float judgedHeight(float y, int inputOffsetMs, int speed);

// The stored input offset lies within this, in milliseconds either way.
inline constexpr int kMaxInputOffsetMs = 150;

// The input offset that makes taps with this mean offset (milliseconds) land on the middle of the
// band: the negative of the mean, rounded, bounded to +-kMaxInputOffsetMs.
int calibratedOffsetMs(double meanOffsetMs);

// The key under which the key-value store keeps the input offset (milliseconds, decimal text).
// Song names never hold a "-", so it cannot meet a song's result.
inline constexpr const char* kInputOffsetKey = "input-offset-ms";
// The stored text read as an offset: 0 when empty or unreadable, bounded as above.
int parseOffsetMs(const std::string& text);

// The histogram's bins: kBins of kBinMs milliseconds, centred on 0; an offset beyond the outer
// bins counts in the outer bin of its side.
inline constexpr int kBins = 15;
inline constexpr int kBinMs = 20;

struct Figures {
    int count = 0;          // judged taps with an offset
    double meanMs = 0.0;    // their mean offset
    double spreadMs = 0.0;  // their standard deviation
    std::array<int, kBins> histogram{};
};

// The figures of a run's offsets (seconds). No offsets: count 0 and the rest 0.
Figures figuresOf(const std::vector<double>& offsetsSeconds);

}  // namespace tap_timing
