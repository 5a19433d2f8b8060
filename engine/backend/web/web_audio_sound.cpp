// A Web Audio ScriptProcessor pulls blocks from the mixer on the page's main thread, where the
// frame loop runs too: the mixer's start queue needs no more than it gives the desktop's callback.
#include "engine/backend/web/web_audio_sound.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/sound/mixer.h"
#include "engine/services/sound/sound_decoder.h"

namespace engine {

namespace {

// Frames a block: 46 ms at 44.1 kHz, as short as Chromium keeps up with on a busy main thread.
constexpr int kBlockFrames = 2048;

class WebAudioSoundDevice;
WebAudioSoundDevice* g_device = nullptr;

// Makes the page's AudioContext at `rate` with a processor of `frames` a block that calls
// piano_web_audio_render, and the listeners that resume it. Returns the context's rate, 0 when
// the browser has no Web Audio.
// clang-format off
EM_JS(int, openWebAudio, (int rate, int frames), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        context = new Context({sampleRate: rate, latencyHint: "interactive"});
    } catch (e) {
        context = new Context();
    }
    var node = context.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = function(event) {
        var left = event.outputBuffer.getChannelData(0);
        var right = event.outputBuffer.getChannelData(1);
        var at = _piano_web_audio_render(left.length);
        if (!at) return;
        var mixed = new Float32Array(wasmMemory.buffer, at, 2 * left.length);
        for (var i = 0; i < left.length; ++i) {
            left[i] = mixed[2 * i];
            right[i] = mixed[2 * i + 1];
        }
    };
    node.connect(context.destination);
    Module.pianoAudio = context;
    var resume = function() {
        if (context.state !== "suspended") return;
        context.resume();
    };
    ["touchend", "mouseup", "keydown"].forEach(function(type) {
        document.addEventListener(type, resume, {capture: true});
    });
    return context.sampleRate;
});
// clang-format on

class WebAudioSoundDevice final : public SoundDevice {
public:
    explicit WebAudioSoundDevice(int rate) {
        MixerSettings settings;
        settings.sampleRate = rate;
        mixer_ = std::make_unique<Mixer>(settings);
        g_device = this;
    }
    ~WebAudioSoundDevice() override { g_device = nullptr; }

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

    std::uint64_t framesRendered() const { return mixer_->framesRendered(); }
    // The loudest value played since the last call (0 ... 1).
    float takePeak() {
        const float peak = peak_;
        peak_ = 0.0f;
        return peak;
    }

    float* render(int frames) {
        block_.resize(static_cast<std::size_t>(frames) * 2);
        mixer_->render(block_.data(), frames);
        for (float v : block_) peak_ = std::max(peak_, std::fabs(v));
        return block_.data();
    }

private:
    std::unique_ptr<Mixer> mixer_;
    std::vector<float> block_;
    float peak_ = 0.0f;
};

}  // namespace

std::unique_ptr<SoundDevice> createWebAudioSoundDevice() {
    const int rate = openWebAudio(kDeviceSampleRate, kBlockFrames);
    if (rate <= 0) {
        logTagged(LogPriority::Warn, "audio", "the browser has no Web Audio: the game runs silently");
        return nullptr;
    }
    logTagged(LogPriority::Info, "audio", "Web Audio at %d Hz, %d frames a block (%.1f ms)", rate,
              kBlockFrames, 1000.0 * kBlockFrames / rate);
    return std::make_unique<WebAudioSoundDevice>(rate);
}

}  // namespace engine

// Frames the page's audio has played so far (a double, as JavaScript numbers are); for its tests.
extern "C" EMSCRIPTEN_KEEPALIVE double piano_web_audio_frames() {
    return engine::g_device ? static_cast<double>(engine::g_device->framesRendered()) : 0.0;
}

// The loudest value the page's audio played since the last call; for its tests.
extern "C" EMSCRIPTEN_KEEPALIVE double piano_web_audio_peak() {
    return engine::g_device ? static_cast<double>(engine::g_device->takePeak()) : 0.0;
}

// Called by the page's audio processor for each block: the mixed frames, interleaved L R.
extern "C" EMSCRIPTEN_KEEPALIVE float* piano_web_audio_render(int frames) {
    if (!engine::g_device) return nullptr;
    return engine::g_device->render(frames);
}
