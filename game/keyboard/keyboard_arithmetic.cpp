// Arrow, slider and glide arithmetic of the keyboard panel.
#include "game/keyboard/keyboard_arithmetic.h"

#include <cmath>

#include "engine/ui/slider.h"
#include "game/keyboard/keyboard_layout.h"

namespace {
constexpr float kPage = engine::kCanvasSize.width;  // one screen
constexpr float kStep = kWhiteKeyPitch;
}  // namespace

StripState arrowMove(Arrow arrow, StripState state, bool hasSlider) {
    float& x = state.x;
    int& p = state.percent;
    // Without a slider the percentage passes through untouched, whatever the arrow.
    auto setPercent = [&](int value) {
        if (hasSlider) p = engine::Slider::clampPercent(value);
    };
    switch (arrow) {
        case Arrow::PageBack:
            if (x < 0) {
                x += kPage;
                setPercent(p - 25);
            }
            // From -500 a page back gives 780, past the low end, so the strip stops at 0 and the
            // slider at 0 %.
            if (x > 0 && x < kPage) {
                x = 0;
                setPercent(0);
            }
            break;
        case Arrow::StepBack:
            if (x < 0) {
                x += kStep;
                // One key is 2.5 % of the 5120 travel; the cast drops the fraction, so 50 becomes
                // 47 here and 52 on a step forward.
                setPercent(int(double(p) - 2.5));
            }
            break;
        case Arrow::StepForward:
            if (x > kStripLeftmost) {
                x -= kStep;
                setPercent(int(double(p) + 2.5));
            }
            break;
        case Arrow::PageForward:
            if (x > kStripLeftmost) {
                setPercent(p + 25);
                x -= kPage;
            }
            // From -4000 a page forward gives -5280, which snaps to -5120 and 100 %.
            if (x > -kStripLength && x < kStripLeftmost) {
                x = kStripLeftmost;
                setPercent(100);
            }
            break;
    }
    return state;
}

float stripXForPercent(int percent) {
    return float(double(percent) * (double(kStripLeftmost) / 100.0));
}

int percentForStripX(float x) {
    // Not clamped: an overshot strip at 100 gives -2.
    return static_cast<int>(std::lround(x / (kStripLeftmost / 100.0f)));
}

std::optional<int> glideTarget(float began, float now, int step, int touched) {
    // Widened to double so that no step count or canvas point can overflow the comparison.
    double reach = double(kStep) * double(step);
    // Both directions share one counter and measure from the starting point. With `step` 1 and
    // `began` 300, 428 is not yet enough but 429 returns touched + 1; step 2 then needs more than
    // 556.
    if (now - began >= 0) {
        if (double(now) > double(began) + reach) return touched + step;
    } else if (double(began) - reach > double(now)) {
        return touched - step;
    }
    return std::nullopt;
}
