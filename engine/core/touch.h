// A finger on the canvas as the widgets see it. Points are canvas points, origin bottom-left.
#pragma once

#include <string>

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
    // Linear gain of the sounds this touch starts: 1 for a finger or a computer key, less for a
    // soft MIDI key. While a touch-began handler runs, Director::pressGain() returns it.
    float gain = 1.0f;
};

// A computer key as the screens see it: its SDL key name ("A", "Escape", "Space") and whether a
// Shift key was held when it went down.
struct KeyPress {
    std::string key;
    bool shift = false;
};

}  // namespace engine
