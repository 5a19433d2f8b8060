// libFuzzer target: any bytes through the sound decoder (MP3, Ogg Vorbis, WAV by content) and the
// picture header reader must give a defined result: no crash, no read out of bounds, and a decoded
// sound that keeps the decoder's promises (stereo or mono float frames, finite, bounded length).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/services/sound_decoder.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (auto sound = engine::decodeSound(bytes, 44100, error)) {
        check(sound->channels == 1 || sound->channels == 2);
        check(sound->sampleRate == 44100);
        check(sound->samples.size() % static_cast<std::size_t>(sound->channels) == 0);
        check(sound->frames() <= std::size_t(10 * 60 + 1) * 44100);
        for (float v : sound->samples) check(std::isfinite(v));
    } else {
        check(!error.empty());
    }

    int width = -1, height = -1;
    if (engine::readPictureSize(bytes, width, height)) check(width >= 0 && height >= 0);
    return 0;
}
