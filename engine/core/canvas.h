// The design canvas every scene covers and every renderer draws: 1280 x 720 points, origin at the
// bottom-left corner, one point per pixel of the rendered frame.
#pragma once

#include "engine/core/geometry.h"

namespace engine {

inline constexpr int kCanvasWidth = 1280;
inline constexpr int kCanvasHeight = 720;
inline constexpr Size kCanvasSize{static_cast<float>(kCanvasWidth), static_cast<float>(kCanvasHeight)};

}  // namespace engine
