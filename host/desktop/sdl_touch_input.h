// The player's pointer input as the engine's touches: SDL's left mouse button is finger 0, and each
// touch-screen finger takes the smallest number from 1 that no other finger holds; the mouse wheel
// scrolls what lies under the pointer. Positions become canvas points through the window (or the
// bare canvas when there is none). Main thread.
#pragma once

#include <SDL.h>

#include <map>

namespace engine {
class Director;
class SdlWindowView;
}  // namespace engine

namespace host {

class SdlTouchInput {
public:
    // Queues the touch (or wheel turn) that an SDL mouse or finger event makes on `director` and
    // returns true; returns false for any other event. While `background`, no new touch begins.
    bool handle(const SDL_Event& event, const engine::SdlWindowView* window, bool background,
                engine::Director& director);
    // Cancels every touch in progress (the phone does so when the app leaves the screen).
    void cancelAll(engine::Director& director);

private:
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;  // SDL touch fingers -> engine fingers 1, 2, ...
};

}  // namespace host
