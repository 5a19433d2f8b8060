// The sound device of headless runs: no sound card. It mixes exactly dt of sound per frame into
// memory with the same mixer as the real device and, if asked, writes the whole mix as a 16-bit
// stereo WAV file when it is destroyed, so a developer can listen to a headless run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/sound/mixer.h"
#include "engine/services/sound/sound_device.h"

namespace engine {

class HeadlessSoundDevice final : public SoundDevice {
public:
    // `wavFile` empty: nothing is recorded or written. Mixes at `rate` frames per second.
    // `stopRequested`, when given, is asked between blocks of a long advance() (any thread may set
    // what it reads): once it says yes, advance() returns without mixing the rest.
    explicit HeadlessSoundDevice(std::string wavFile = "", int rate = kDeviceSampleRate,
                                 std::function<bool()> stopRequested = {});
    ~HeadlessSoundDevice() override;

    int sampleRate() const override { return mixer_.sampleRate(); }
    std::shared_ptr<const PcmSample> decode(const std::string& bytes, std::string& error) override;
    int start(std::shared_ptr<const PcmSample> sample, const VoiceRequest& request) override;
    void stop(int voiceId, double fadeSeconds = 0.0) override;
    void setMasterGain(float gain) override { mixer_.setMasterGain(gain); }
    // Mixes the frames that bring the mixed length to round(sum of dt * rate), in 256-frame
    // blocks as a sound card's callback would, asking the stop predicate between blocks. Main thread.
    void advance(double dt) override;
    std::uint64_t voicesBegun() const override { return mixer_.voicesBegun(); }

    // The whole mix so far as interleaved 16-bit stereo (only kept when a WAV file was asked for).
    const std::vector<std::int16_t>& recording() const { return recording_; }
    std::uint64_t framesMixed() const { return mixer_.framesRendered(); }
    // Largest absolute sample value mixed so far (0 ... 1), recorded or not.
    float peak() const { return peak_; }
    Mixer& mixer() { return mixer_; }

    // Writes interleaved 16-bit stereo frames as a WAV file (via a temporary file renamed over it).
    static bool writeWav(const std::string& file, const std::vector<std::int16_t>& frames, int rate);

private:
    std::string wavFile_;
    std::function<bool()> stopRequested_;
    Mixer mixer_;
    double time_ = 0.0;
    std::vector<float> block_;
    std::vector<std::int16_t> recording_;
    float peak_ = 0.0f;
};

// Makes a headless device at kDeviceSampleRate (see HeadlessSoundDevice); `wavFile` may be empty.
std::unique_ptr<SoundDevice> createHeadlessSoundDevice(const std::string& wavFile,
                                                       std::function<bool()> stopRequested = {});

}  // namespace engine
