// libFuzzer target: any bytes through the sound decoder (MP3, Ogg Vorbis, WAV by content) and the
// picture header reader must give a defined result: no crash, no read out of bounds, and a decoded
// sound that keeps the decoder's promises (stereo or mono float frames, full scale at most, bounded
// length) and mixes to finite output.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/services/sound/mixer.h"
#include "engine/services/sound/sound_decoder.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (auto native = engine::decodeSound(bytes, error)) {
        // Decoded values are full scale at most, whatever the file claims.
        for (float v : native->samples) check(std::fabs(v) <= 1.0f);
        auto sound = std::make_shared<engine::SampleBuffer>(engine::convertSampleRate(*native, 44100));
        check(sound->channels == 1 || sound->channels == 2);
        check(sound->sampleRate == 44100);
        check(sound->samples.size() % static_cast<std::size_t>(sound->channels) == 0);
        check(sound->frames() <= std::size_t(10 * 60 + 1) * 44100);
        for (float v : sound->samples) check(std::isfinite(v));
        // And the mixer's output of it stays finite and within its ceiling.
        engine::Mixer mixer;
        auto stored = std::make_shared<engine::PcmSample>(engine::toPcm(*sound));
        for (int voice = 0; voice < 4; ++voice) mixer.start(stored, engine::VoiceRequest{});
        float out[2 * 1024];
        for (int block = 0; block < 4; ++block) {
            mixer.render(out, 1024);
            for (float v : out) check(std::isfinite(v) && std::fabs(v) <= mixer.settings().ceiling);
        }
    } else {
        check(!error.empty());
    }

    int width = -1, height = -1;
    if (engine::readPictureSize(bytes, width, height)) check(width >= 0 && height >= 0);
    return 0;
}
