// Conversion of float samples to the 16-bit form the devices keep (see pcm_sample.h).
#include "engine/services/sound/pcm_sample.h"

#include <algorithm>
#include <cmath>

#include "engine/services/sound/sound_device.h"

namespace engine {

PcmSample toPcm(const SampleBuffer& sample) {
    PcmSample out;
    out.sampleRate = sample.sampleRate;
    out.channels = sample.channels;
    out.samples.resize(sample.samples.size());
    for (std::size_t i = 0; i < sample.samples.size(); ++i) {
        float v = sample.samples[i];
        float scaled = std::isnan(v) ? 0.0f : std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
        out.samples[i] = static_cast<std::int16_t>(std::lrint(scaled));
    }
    return out;
}

}  // namespace engine
