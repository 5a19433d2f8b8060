// The software mixer behind every sound device: many voices of 16-bit samples, mixed in float
// with pitch (resampling), pan and gain, then headroom and a look-ahead limiter so that dozens of
// overlapping notes never clip. Backend-neutral: the SDL device calls render() from its audio
// callback, the headless device from the frame loop.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/services/sound/sound_device.h"

namespace engine {

// A fixed-capacity single-producer single-consumer queue that never blocks and never allocates
// after construction: the main thread pushes, the audio thread pops (or the other way round).
template <typename T>
class SpscRing {
public:
    explicit SpscRing(std::size_t minCapacity) {
        std::size_t capacity = 1;
        while (capacity < minCapacity) capacity <<= 1;
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }
    // Producer side. False when the queue is full.
    bool push(const T& value) {
        std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) > mask_) return false;
        slots_[tail & mask_] = value;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // Consumer side. False when the queue is empty.
    bool pop(T& value) {
        std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        value = slots_[head & mask_];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    std::size_t capacity() const { return mask_ + 1; }

private:
    std::vector<T> slots_;
    std::size_t mask_ = 0;
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

struct MixerSettings {
    int sampleRate = kDeviceSampleRate;  // frames per second of render() output
    int maxVoices = 64;                  // voices sounding at once; a start beyond it fades out the oldest
    float headroom = 0.5f;               // linear gain on the sum before the limiter (-6 dB)
    float ceiling = 0.89f;               // the limiter keeps every output sample within +-ceiling (-1 dBFS)
    int lookaheadFrames = 64;            // limiter look-ahead (adds this much latency: 1.45 ms at 44.1 kHz)
    double releaseSeconds = 0.08;        // how fast the limiter's gain recovers after a peak
    int stealFadeFrames = 128;           // fade-out of a stolen voice (2.9 ms), so stealing does not click
};

class Mixer {
public:
    explicit Mixer(MixerSettings settings = {});
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    const MixerSettings& settings() const { return settings_; }
    int sampleRate() const { return settings_.sampleRate; }

    // --- control side (one thread: the main thread) ------------------------------------------
    // Queues a voice of `sample` (1 or 2 channels); it starts at the next render(). The sample is
    // kept alive here until the voice has ended and collect() has run. Returns the voice id (> 0),
    // or -1 for an empty sample or when the start queue is full.
    int start(std::shared_ptr<const PcmSample> sample, const VoiceRequest& request);
    // Queues the fade-out of voice `voiceId`, `fadeFrames` long (0: stealFadeFrames; a released
    // piano key's damper takes longer), after the starts queued before it. Nothing for a voice
    // that has ended or never was, or one that is fading out already.
    void stop(int voiceId, int fadeFrames = 0);
    // Linear gain on the whole mix before the headroom and the limiter (the master volume; 1 at
    // first, which leaves every value exactly as it was). Any thread.
    void setMasterGain(float gain);
    float masterGain() const { return masterGain_.load(std::memory_order_relaxed); }
    // Releases the samples of voices that have ended. Call once per frame; start() calls it too.
    void collect();
    // Whether the voice was started and has not been seen to end by collect().
    bool isPlaying(int voiceId) const { return retained_.count(voiceId) != 0; }
    // Voices started and not yet seen to end.
    std::size_t voicesInUse() const { return retained_.size(); }

    // --- render side (one thread: the audio callback, or the frame loop when headless) -------
    // Mixes `frames` stereo frames into `out` (interleaved L R, overwritten). Never blocks, never
    // allocates, never frees a sample. Output lags the voices by settings().lookaheadFrames.
    void render(float* out, int frames);
    // Frames rendered so far (render side; readable from any thread).
    std::uint64_t framesRendered() const { return framesRendered_.load(std::memory_order_relaxed); }
    // Voices that have produced their first frame so far (any thread; the latency benchmark waits on it).
    std::uint64_t voicesBegun() const { return voicesBegun_.load(std::memory_order_relaxed); }

private:
    struct Command {
        int id = 0;
        const PcmSample* sample = nullptr;
        double step = 1.0;
        float gainLeft = 1.0f;
        float gainRight = 1.0f;
        bool loop = false;
        bool stop = false;      // a fade-out of voice `id`, not a start
        int fadeFrames = 0;     // the fade-out's length
        double position = 0.0;  // the first sample frame a start plays
    };
    struct Voice {
        const PcmSample* sample = nullptr;
        int id = 0;
        std::uint64_t order = 0;
        double position = 0.0;
        double step = 1.0;
        float gainLeft = 1.0f;
        float gainRight = 1.0f;
        bool loop = false;
        bool active = false;
        int fadeLeft = -1;   // frames of fade-out still to play; -1 while not fading
        int fadeFrames = 1;  // the whole fade-out, from its start
        // The block of the sample being read, unpacked, with the next block's first frame.
        std::size_t block = SIZE_MAX;
        std::array<std::int16_t, (PcmSample::kBlockFrames + 1) * 2> frames{};
    };

    void beginVoice(const Command& command);
    void fadeOut(int voiceId, int fadeFrames);
    void finish(Voice& voice);
    void mixVoice(Voice& voice, float* mix, int frames);
    void limit(const float* mix, float* out, int frames);

    MixerSettings settings_;
    // control side
    int nextId_ = 1;
    std::unordered_map<int, std::shared_ptr<const PcmSample>> retained_;
    SpscRing<Command> starts_;
    std::atomic<float> masterGain_{1.0f};
    SpscRing<int> ended_;
    // render side
    std::vector<Voice> voices_;
    std::uint64_t nextOrder_ = 0;
    std::vector<float> mix_;
    std::atomic<std::uint64_t> framesRendered_{0};
    std::atomic<std::uint64_t> voicesBegun_{0};
    // limiter state (render side)
    std::vector<float> delay_;     // lookahead frames of headroom-scaled input, interleaved
    std::vector<float> required_;  // gain each of the last lookahead + 1 frames needs
    std::vector<float> smooth_;    // the last lookahead envelope values, averaged into the gain
    std::size_t limiterPos_ = 0;
    double smoothSum_ = 0.0;
    float envelope_ = 1.0f;
    int framesSinceReduction_ = 1 << 30;
    std::size_t quietFrames_ = 0;  // frames rendered since the last voice ended
    bool limiterAtRest_ = false;
    float releaseCoefficient_ = 0.0f;
};

// Converts `sample` to `rate` frames per second with a windowed-sinc filter (band-limited, so
// converting 44.1 kHz to 48 kHz adds no audible aliasing). Returns a copy when the rates match.
SampleBuffer convertSampleRate(const SampleBuffer& sample, int rate);

// Left and right gains of the constant-power pan law, scaled so that pan 0 keeps the sample's
// level: pan -1 ... +1 (clamped), gain linear (negative or not finite counts as 0).
void panGains(float pan, float gain, float& left, float& right);

}  // namespace engine
