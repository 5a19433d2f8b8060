// The computer keyboard's SDL events as the engine's key presses: a key goes by its SDL key name
// ("A", "Escape", "Left Shift"), and the system's auto-repeat of a held key is marked as a repeat.
// Main thread.
#pragma once

#include <SDL.h>

namespace engine {
class Director;
}

namespace host {

// Forwards the press or release that an SDL key event makes to `director` and returns true;
// returns false for any other event. While `background`, no new press goes through; releases do.
bool forwardSdlKey(const SDL_Event& event, bool background, engine::Director& director);

}  // namespace host
