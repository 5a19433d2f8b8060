// SDL2 audio output: the callback renders the mixer straight into SDL's float buffer. Voices reach
// the callback through the mixer's lock-free start queue, so the main thread never blocks it.
#include "engine/backend/sdl/sdl_sound.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include "engine/core/log.h"
#include "engine/services/sound/mixer_device.h"
#include "engine/services/sound/sound_decoder.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace engine {

namespace {

constexpr int kBufferFrames = 256;

// ALSA prints a dozen lines of its configuration's errors to stderr when a machine has no sound
// card and SDL tries it; the one line the game logs says all of it.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Keeps ALSA's own error printing off while it lives.
struct QuietAlsa {
    QuietAlsa() { snd_lib_error_set_handler(&quietAlsa); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

class SdlSoundDevice final : public MixerDevice {
public:
    ~SdlSoundDevice() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Returns false with `error` set; the destructor cleans up either way.
    bool open(std::string& error) {
        QuietAlsa quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("SDL audio: ") + SDL_GetError();
            SDL_ClearError();
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = kDeviceSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kBufferFrames;
        want.callback = &SdlSoundDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // Only the rate may differ: SDL converts format and channel count for us, cheaply, and
        // keeps our 256-frame callback even when the hardware period is larger.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            error = std::string("cannot open an audio device: ") + SDL_GetError();
            return false;
        }
        MixerSettings settings;
        settings.sampleRate = have.freq;
        mixer_ = std::make_unique<Mixer>(settings);
        logTagged(LogPriority::Info, "audio",
                  "audio device '%s' open: %d Hz, %d frames per callback (%.1f ms)",
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", have.freq, have.samples,
                  1000.0 * have.samples / have.freq);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void callback(void* self, Uint8* stream, int length) {
#if defined(__SSE__) || defined(__x86_64__)
        // Fading voices reach denormal values, which are slow on x86: flush them to zero.
        _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
        auto* device = static_cast<SdlSoundDevice*>(self);
        device->mixer_->render(reinterpret_cast<float*>(stream),
                               length / static_cast<int>(2 * sizeof(float)));
    }

    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<SoundDevice> createSdlSoundDevice() {
    auto device = std::make_unique<SdlSoundDevice>();
    std::string error;
    if (!device->open(error)) {
        logTagged(LogPriority::Warn, "audio", "no sound card to play on (%s): the game runs silently",
                  error.c_str());
        return nullptr;
    }
    return device;
}

}  // namespace engine
