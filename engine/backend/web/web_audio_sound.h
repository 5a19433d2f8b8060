// Sound in the browser build: the game's own mixer rendered into a Web Audio output (an AudioWorklet
// fed by a mixer thread, else a ScriptProcessor). Browsers start a page's audio only from a user's
// gesture, so the output starts suspended and is resumed on the first touch's end, mouse release or
// key press (not a touch's start, which browsers do not count).
#pragma once

#include <memory>

#include "engine/services/sound/sound_device.h"

namespace engine {

// The device, or null (the reason logged) when the browser has no Web Audio. Main thread.
std::unique_ptr<SoundDevice> createWebAudioSoundDevice();

}  // namespace engine
