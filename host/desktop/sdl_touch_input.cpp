// Mouse and finger events of SDL turned into engine touches.
#include "host/desktop/sdl_touch_input.h"

#include <algorithm>

#include "engine/backend/sdl/sdl_window_view.h"
#include "engine/core/canvas.h"
#include "engine/core/director.h"

namespace host {

namespace {

// A mouse position in window pixels (origin top-left) on the canvas.
engine::Vec2 windowPoint(const engine::SdlWindowView* window, float x, float y) {
    // The window does the conversion when there is one. Without it, one mouse unit counts as one
    // canvas point and only the vertical axis is turned over: y = 0, the top edge, becomes
    // kCanvasHeight.
    if (window) return window->toCanvas(x, y);
    return {x, static_cast<float>(engine::kCanvasHeight) - y};
}

// A finger position (0 ... 1 across the window, origin top-left) on the canvas.
engine::Vec2 touchPoint(const engine::SdlWindowView* window, float normalisedX, float normalisedY) {
    if (!window) return {normalisedX * engine::kCanvasWidth, (1.0f - normalisedY) * engine::kCanvasHeight};
    int w = 0, h = 0;
    // Fractions are scaled by the window's current size first, so toCanvas gets the same kind of
    // coordinates as it does for the mouse. At a width of 800, 0.25 becomes 200.
    SDL_GetWindowSize(window->window(), &w, &h);
    return window->toCanvas(normalisedX * static_cast<float>(w), normalisedY * static_cast<float>(h));
}

}  // namespace

// mouseDown_ and fingers_ record which touches have begun, and moves and releases without such a
// record are dropped. `background` holds back only new touches and the wheel, so a touch already
// in progress can still move and end. Mouse, wheel and finger events return true even when they
// are ignored.
bool SdlTouchInput::handle(const SDL_Event& event, const engine::SdlWindowView* window, bool background,
                           engine::Director& director) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events; they are handled as fingers below.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                mouseDown_ || background)
                return true;
            mouseDown_ = true;
            director.touchBegan(0, windowPoint(window, static_cast<float>(event.button.x),
                                               static_cast<float>(event.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            // Motion with no button held is mere hovering: finger 0 has not begun, so there is
            // nothing to move.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
            director.touchMoved(0, windowPoint(window, static_cast<float>(event.motion.x),
                                               static_cast<float>(event.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                return true;
            mouseDown_ = false;
            director.touchEnded(0, windowPoint(window, static_cast<float>(event.button.x),
                                               static_cast<float>(event.button.y)));
            return true;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID || background) return true;
            // Notches, fractions from a touchpad; a "natural scrolling" system reports them flipped.
            float steps = event.wheel.preciseY;
            // Flipping the sign back gives both kinds of system the same direction: a flipped 1.5
            // is passed on as -1.5.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            director.wheel(windowPoint(window, static_cast<float>(x), static_cast<float>(y)), steps);
            return true;
        }
        case SDL_FINGERDOWN: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID || background ||
                fingers_.count(event.tfinger.fingerId))
                return true;
            // The search starts at 1 because 0 belongs to the mouse. With 1 and 3 in use, the new
            // finger gets 2.
            int id = 1;
            while (
                std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
                ++id;
            fingers_[event.tfinger.fingerId] = id;
            director.touchBegan(id, touchPoint(window, event.tfinger.x, event.tfinger.y));
            return true;
        }
        case SDL_FINGERMOTION: {
            auto found = fingers_.find(event.tfinger.fingerId);
            if (found != fingers_.end())
                director.touchMoved(found->second, touchPoint(window, event.tfinger.x, event.tfinger.y));
            return true;
        }
        case SDL_FINGERUP: {
            auto found = fingers_.find(event.tfinger.fingerId);
            if (found == fingers_.end()) return true;
            // The engine's number is read from the map entry, so the touch has to end before the
            // entry is erased. Erasing it frees the number for the next finger.
            director.touchEnded(found->second, touchPoint(window, event.tfinger.x, event.tfinger.y));
            fingers_.erase(found);
            return true;
        }
        default:
            return false;
    }
}

// Forgetting the touches matters as much as cancelling them: a release that SDL reports later
// finds no record in handle and is dropped, so a cancelled touch is not ended as well.
void SdlTouchInput::cancelAll(engine::Director& director) {
    if (mouseDown_) director.touchCancelled(0);
    mouseDown_ = false;
    for (const auto& finger : fingers_) director.touchCancelled(finger.second);
    fingers_.clear();
}

}  // namespace host
