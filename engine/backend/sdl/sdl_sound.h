// The real sound device: our mixer driven by an SDL2 audio callback (44.1 kHz stereo float,
// 256-frame buffers, about 5.8 ms).
#pragma once

#include <memory>

#include "engine/services/sound/sound_device.h"

namespace engine {

// Opens the default audio output. Returns null, with the reason in the log, when SDL's audio
// cannot start or no output device can be opened (the game then runs silently). Main thread.
std::unique_ptr<SoundDevice> createSdlSoundDevice();

}  // namespace engine
