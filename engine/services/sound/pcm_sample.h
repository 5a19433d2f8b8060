// A decoded sample as the sound devices keep it and the mixer plays it: signed 16-bit values, the
// file's own channel count. Half the memory of float (a quarter where the source is mono); the
// mixer turns the values back into float as it reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct SampleBuffer;

// Interleaved 16-bit frames at `sampleRate`, 1 or 2 channels; 32768 is full scale (1.0).
struct PcmSample {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;  // frames * channels values

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// The factor from a stored value to the mixer's float scale (-1 ... 1).
inline constexpr float kPcmScale = 1.0f / 32768.0f;

// `sample` as 16-bit: each value rounded to the nearest step of 1/32768 and kept within the
// 16-bit range (NaN is silence). A sample read from a 16-bit file comes back exactly.
PcmSample toPcm(const SampleBuffer& sample);

}  // namespace engine
