// A sound device whose voices the game's own Mixer plays: what every such device answers the same
// way (decoding at the mixer's rate, voices, fades, the master gain, collecting ended voices). A
// backend makes `mixer_` and feeds its output to the platform's audio, and says nothing else.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/services/sound/mixer.h"
#include "engine/services/sound/pcm_sample.h"
#include "engine/services/sound/sound_decoder.h"
#include "engine/services/sound/sound_device.h"

namespace engine {

class MixerDevice : public SoundDevice {
public:
    int sampleRate() const override { return mixer_->sampleRate(); }
    std::shared_ptr<const PcmSample> decode(const std::string& bytes, std::string& error) override {
        auto sample = decodeSound(bytes, mixer_->sampleRate(), error);
        return sample ? toPackedPcm(*sample) : nullptr;
    }
    int start(std::shared_ptr<const PcmSample> sample, const VoiceRequest& request) override {
        return mixer_->start(std::move(sample), request);
    }
    void stop(int voiceId, double fadeSeconds = 0.0) override {
        mixer_->stop(voiceId, static_cast<int>(fadeSeconds * mixer_->sampleRate()));
    }
    void setMasterGain(float gain) override { mixer_->setMasterGain(gain); }
    void advance(double) override { mixer_->collect(); }
    std::uint64_t voicesBegun() const override { return mixer_->voicesBegun(); }

protected:
    // Made by the backend once it knows the platform's rate; outlives the backend's own members,
    // so the platform's audio stops (in the backend's destructor) before the mixer goes.
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace engine
