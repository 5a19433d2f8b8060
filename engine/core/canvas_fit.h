// How the design canvas is laid on a surface of another size (a window): stretched over all of it,
// or whole with its proportions kept and bars filling the rest. Plain functions, any thread.
#pragma once

#include "engine/core/geometry.h"

namespace engine {

enum class FitPolicy {
    ExactFit,  // the design canvas fills the whole surface; x and y are scaled independently
    ShowAll,   // the canvas as large as it fits with its proportions kept, centred; bars beside it
};

// The part of a `surfaceWidth` x `surfaceHeight` surface (whole pixels or points, origin top-left,
// y down) that shows the canvas of size `canvas`, on whole units so that a copy onto it is exact.
// A surface of the canvas's proportions is covered whole under either policy.
Rect canvasArea(FitPolicy policy, int surfaceWidth, int surfaceHeight, Size canvas);

// A surface point (origin top-left) as canvas points (origin bottom-left). A point on a bar lies
// outside the canvas.
Vec2 surfaceToCanvas(Vec2 surfacePoint, FitPolicy policy, int surfaceWidth, int surfaceHeight, Size canvas);

}  // namespace engine
