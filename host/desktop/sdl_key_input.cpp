// SDL key events turned into engine key presses.
#include "host/desktop/sdl_key_input.h"

#include "engine/core/director.h"

namespace host {

// Passes SDL key events to the director under their SDL key names and returns whether the event
// was a key event. In the background presses are dropped, though still reported as handled, while
// releases go through, so a key held down when the game left the foreground can still be released.
bool forwardSdlKey(const SDL_Event& event, bool background, engine::Director& director) {
    switch (event.type) {
        case SDL_KEYDOWN:
            if (!background) director.keyDown(SDL_GetKeyName(event.key.keysym.sym), event.key.repeat != 0);
            return true;
        case SDL_KEYUP:
            director.keyUp(SDL_GetKeyName(event.key.keysym.sym));
            return true;
        default:
            return false;
    }
}

}  // namespace host
