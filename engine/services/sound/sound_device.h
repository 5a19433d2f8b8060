// What the effect player asks of a sound backend: decode a sample file once, start voices of
// decoded samples. Implemented by the SDL device (real sound) and by the headless device (no sound
// card: it mixes into memory as the engine clock advances); both mix with engine::Mixer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/sound/pcm_sample.h"

namespace engine {

// The rate the game's sound devices mix at, in frames per second: the SDL device asks the sound
// card for it, the headless device mixes at it, so that both hear the same.
inline constexpr int kDeviceSampleRate = 44100;

// A sample as the decoder makes it: interleaved 32-bit float frames at `sampleRate`. Devices keep
// it as a PcmSample.
struct SampleBuffer {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<float> samples;  // frames * channels values, nominal range -1 ... 1

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

struct VoiceRequest {
    bool loop = false;
    float pitch = 1.0f;         // playback rate factor
    float pan = 0.0f;           // -1 left ... +1 right
    float gain = 1.0f;          // linear
    double startSeconds = 0.0;  // where in the sample the voice begins (seconds of the sample)
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    // The rate at which the device mixes; decode() converts to it.
    virtual int sampleRate() const = 0;

    // Decodes the bytes of a sound file (format recognised from the content) into the 16-bit form
    // the device plays. Any thread. Returns null and sets `error` when the bytes are not a sound it
    // can read.
    virtual std::shared_ptr<const PcmSample> decode(const std::string& bytes, std::string& error) = 0;

    // Starts a voice on the main thread; returns a voice id, or -1 when it cannot. The device keeps
    // `sample` alive until the voice has ended. When every voice is busy the oldest is faded out.
    virtual int start(std::shared_ptr<const PcmSample> sample, const VoiceRequest& request) = 0;

    // Called once per frame on the main thread with the frame's dt in seconds: releases ended
    // voices (and, for a device without a sound card, mixes that much sound).
    virtual void advance(double dt) = 0;

    // Voices that have produced their first mixed frame so far; any thread (the event-to-sound
    // benchmark watches it). 0 for a device that does not count them.
    virtual std::uint64_t voicesBegun() const { return 0; }

    // Fades voice `voiceId` out within a few milliseconds, or over `fadeSeconds` when that is
    // longer (a released piano key's damper); nothing when it has ended. Main thread.
    virtual void stop(int /*voiceId*/, double /*fadeSeconds*/ = 0.0) {}
    // The master volume: a linear gain on the whole mix (1 at first). Main thread.
    virtual void setMasterGain(float /*gain*/) {}

    virtual void pauseMusic() {}
    virtual void resumeMusic() {}
};

}  // namespace engine
