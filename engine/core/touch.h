// A finger on the canvas as the widgets see it. Points are canvas points, origin bottom-left.
#pragma once

#include "engine/core/geometry.h"

namespace engine {

enum class TouchPhase {
    Began,      // the finger came down on the widget
    Moved,      // the finger moved (wherever it is now)
    Ended,      // the finger was lifted over the widget
    Cancelled,  // the finger was lifted away from the widget, or the touch was cancelled
};

const char* touchPhaseName(TouchPhase phase);

struct Touch {
    int finger = 0;
    Vec2 start;     // where the finger came down
    Vec2 point;     // where it is now
    Vec2 previous;  // where it was at the previous report
};

}  // namespace engine
