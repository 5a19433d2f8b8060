// Tap offsets, a run's timing figures and the input offset (see tap_timing.h).
#include "game/challenge/tap_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/challenge/play_rules.h"

namespace tap_timing {

namespace {
// The clamp keeps the result above zero, since offsetSeconds divides by it; speed 50 gives 134
// points per second.
double pointsPerSecond(int speed) {
    return kFallPointsPerSecond * std::clamp(speed, 1, 100) / 100.0;
}
}  // namespace

double offsetSeconds(float y, int speed) {
    // Height shrinks as the note falls, so a y below the middle gives a positive, late offset:
    // 26.8 points under it at full speed is 0.1 s.
    return (static_cast<double>(play_rules::kPerfectMiddleY) - y) / pointsPerSecond(speed);
}

float judgedHeight(float y, int inputOffsetMs, int speed) {
    if (inputOffsetMs == 0) return y;
    // A positive offset moves the note further down: 100 ms at speed 50 takes off 13.4 points.
    return static_cast<float>(y - pointsPerSecond(speed) * inputOffsetMs / 1000.0);
}

int calibratedOffsetMs(double meanOffsetMs) {
    if (!std::isfinite(meanOffsetMs)) return 0;
    // Bounding before rounding keeps a huge mean within lround's range.
    const double bounded = std::clamp(-meanOffsetMs, double(-kMaxInputOffsetMs), double(kMaxInputOffsetMs));
    return static_cast<int>(std::lround(bounded));
}

int parseOffsetMs(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Trailing characters reject the whole text, so "12ms" gives 0; an overflowing number
    // saturates in strtol and is then clamped.
    if (*end != '\0') return 0;
    return static_cast<int>(std::clamp<long>(value, -kMaxInputOffsetMs, kMaxInputOffsetMs));
}

Figures figuresOf(const std::vector<double>& offsetsSeconds) {
    Figures figures;
    double sum = 0.0;
    for (double offset : offsetsSeconds) {
        if (!std::isfinite(offset)) continue;
        ++figures.count;
        sum += offset * 1000.0;
        // Bin 7 holds -10 ... +10 ms; the outer bins take everything beyond.
        const double bin = std::floor((offset * 1000.0 + kBinMs / 2.0) / kBinMs) + kBins / 2;
        // An offset of 35 ms gives floor(45 / 20) + 7 = bin 9. Clamping while still a double keeps
        // the cast in range.
        ++figures.histogram[static_cast<std::size_t>(std::clamp(bin, 0.0, double(kBins - 1)))];
    }
    if (figures.count == 0) return figures;
    figures.meanMs = sum / figures.count;
    // The spread needs the finished mean, hence a second pass that skips the same non-finite
    // offsets.
    double squares = 0.0;
    for (double offset : offsetsSeconds)
        if (std::isfinite(offset))
            squares += (offset * 1000.0 - figures.meanMs) * (offset * 1000.0 - figures.meanMs);
    figures.spreadMs = std::sqrt(squares / figures.count);
    return figures;
}

}  // namespace tap_timing
