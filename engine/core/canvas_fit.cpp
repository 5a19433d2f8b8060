// The canvas's place on a window under each fit policy, and window points mapped back to it.
#include "engine/core/canvas_fit.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rect canvasArea(FitPolicy policy, int surfaceWidth, int surfaceHeight, Size canvas) {
    const float w = static_cast<float>(std::max(1, surfaceWidth));
    const float h = static_cast<float>(std::max(1, surfaceHeight));
    if (policy == FitPolicy::ExactFit || canvas.width <= 0 || canvas.height <= 0) return Rect{0, 0, w, h};
    const float scale = std::min(w / canvas.width, h / canvas.height);
    // Rounded, and never past the surface: a window a pixel off 16:9 is still filled edge to edge.
    const float shownWidth = std::min(w, std::max(1.0f, std::round(canvas.width * scale)));
    const float shownHeight = std::min(h, std::max(1.0f, std::round(canvas.height * scale)));
    const float left = std::floor((w - shownWidth) / 2), top = std::floor((h - shownHeight) / 2);
    return Rect{left, top, left + shownWidth, top + shownHeight};
}

Vec2 surfaceToCanvas(Vec2 surfacePoint, FitPolicy policy, int surfaceWidth, int surfaceHeight, Size canvas) {
    const Rect area = canvasArea(policy, surfaceWidth, surfaceHeight, canvas);
    return {(surfacePoint.x - area.x0) * canvas.width / area.width(),
            canvas.height - (surfacePoint.y - area.y0) * canvas.height / area.height()};
}

}  // namespace engine
