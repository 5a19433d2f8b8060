// Sound in the browser: the game's own Mixer played through Web Audio, in one of two ways.
//
// Where the browser has AudioWorklet, the mixer renders on a thread of its own into a ring of
// frames in the wasm memory, which the page shares with the audio thread: the worklet
// (web_audio_worklet.js, served beside the page) copies one 128-frame quantum out of it at a time
// and wakes the mixer thread through a futex on the ring's read count, and the mixer thread keeps
// the ring ahead by what the browser's audio thread takes at once (it renders the quanta of one
// device buffer back to back, faster than a woken thread could refill between them): 512 frames
// at least, about 12 ms. That is the whole output latency the page adds.
//
// Elsewhere a ScriptProcessor pulls blocks of kProcessorFrames from the mixer on the page's main
// thread, where the frame loop runs too (46 ms a block, as short as Chromium keeps up with on a
// busy main thread). Either way the mixer's control side stays on the main thread, as on the
// desktop, where SDL's audio thread renders.
#include "engine/backend/web/web_audio_sound.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/sound/mixer_device.h"
#include "engine/services/sound/sound_decoder.h"

namespace engine {

namespace {

constexpr int kQuantumFrames = 128;                    // what an AudioWorklet asks for at a time
constexpr int kLeastAheadFrames = 4 * kQuantumFrames;  // the least the mixer thread keeps in the ring
constexpr int kRingFrames = 2048;                      // the ring's room, a power of two
constexpr int kProcessorFrames = 2048;                 // a ScriptProcessor's block

// The frames the mixer thread writes and the worklet reads, in the memory both see. The worklet
// addresses the counts as 32-bit integers: written, read (the futex), underruns.
struct AudioRing {
    float samples[kRingFrames * 2];  // interleaved L R
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> read{0};
    std::atomic<std::uint32_t> underruns{0};
};
static_assert(sizeof(std::atomic<std::uint32_t>) == 4);

class WebAudioSoundDevice;
WebAudioSoundDevice* g_device = nullptr;

// Makes the page's AudioContext at `rate` (suspended until the page's first gesture) and the
// listeners that resume it. Returns the context's rate, 0 when the browser has no Web Audio.
// clang-format off
EM_JS(int, openWebAudio, (int rate), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        context = new Context({sampleRate: rate, latencyHint: "interactive"});
    } catch (e) {
        context = new Context();
    }
    Module.pianoAudio = context;
    // Each time the output went from silence to sound: [when the block holding the sound's first
    // frame was handed to the output, when that frame is due at the output], wall-clock
    // milliseconds (for the latency benchmark).
    Module.pianoAudioOnsets = [];
    Module.pianoAudioOnset = function(onset) {
        Module.pianoAudioOnsets.push(onset);
        if (Module.pianoAudioOnsets.length > 64) Module.pianoAudioOnsets.shift();
    };
    var resume = function() {
        if (context.state !== "suspended") return;
        context.resume();
    };
    ["touchend", "mouseup", "keydown"].forEach(function(type) {
        document.addEventListener(type, resume, {capture: true});
    });
    return context.sampleRate;
});

// Connects the mixer to the context's output: the worklet reading the ring at `ring` when the
// browser has AudioWorklet (piano_web_audio_worklet_started is called once it runs), else a
// ScriptProcessor of `frames` a block that calls piano_web_audio_render.
EM_JS(void, connectWebAudio, (float* ring, int ringFrames, std::uint32_t* counts, int frames), {
    var context = Module.pianoAudio;
    var quietFor = 0.05 * context.sampleRate;
    var useProcessor = function() {
        var node = context.createScriptProcessor(frames, 0, 2);
        var quiet = quietFor;
        node.onaudioprocess = function(event) {
            var left = event.outputBuffer.getChannelData(0);
            var right = event.outputBuffer.getChannelData(1);
            var at = _piano_web_audio_render(left.length);
            if (!at) return;
            var mixed = new Float32Array(wasmMemory.buffer, at, 2 * left.length);
            var loud = -1;
            for (var i = 0; i < left.length; ++i) {
                left[i] = mixed[2 * i];
                right[i] = mixed[2 * i + 1];
                if (loud < 0 && (Math.abs(left[i]) > 1e-4 || Math.abs(right[i]) > 1e-4)) loud = i;
            }
            if (loud >= 0 && quiet + loud >= quietFor) {
                // The processor's block plays from its playback time on, a block or so later.
                var now = Date.now();
                var due = event.playbackTime - context.currentTime + loud / context.sampleRate;
                Module.pianoAudioOnset([now, now + 1000 * due]);
            }
            quiet = loud >= 0 ? 0 : quiet + left.length;
        };
        node.connect(context.destination);
        Module.pianoAudioNode = node;  // what the page's tests record
        Module.pianoAudioOutput = "ScriptProcessor";
    };
    if (!context.audioWorklet || typeof AudioWorkletNode === "undefined") {
        useProcessor();
        return;
    }
    context.audioWorklet.addModule("pianogame-audio-worklet.js").then(function() {
        var node = new AudioWorkletNode(context, "piano-mixer-output", {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: {memory: wasmMemory.buffer, samples: ring, frames: ringFrames,
                               counts: counts, quietFrames: quietFor}});
        node.port.onmessage = function(event) { Module.pianoAudioOnset(event.data); };
        node.connect(context.destination);
        Module.pianoAudioNode = node;
        Module.pianoAudioOutput = "AudioWorklet";
        // The browser's own buffer (its base latency) is how much its audio thread takes at once;
        // a browser that does not say gets 23 ms.
        var burst = context.baseLatency > 0 ? context.baseLatency * context.sampleRate : 1024;
        Module.pianoAudioAheadFrames = _piano_web_audio_worklet_started(Math.ceil(burst / 128) * 128);
    }).catch(function(error) {
        console.warn("audio: no AudioWorklet (" + error + "): a ScriptProcessor plays instead");
        useProcessor();
    });
});
// clang-format on

class WebAudioSoundDevice final : public MixerDevice {
public:
    explicit WebAudioSoundDevice(int rate) {
        MixerSettings settings;
        settings.sampleRate = rate;
        mixer_ = std::make_unique<Mixer>(settings);
        ring_ = std::make_unique<AudioRing>();
        g_device = this;
    }
    ~WebAudioSoundDevice() override {
        if (thread_.joinable()) {
            quit_.store(true);
            emscripten_futex_wake(&ring_->read, 1);
            thread_.join();
        }
        g_device = nullptr;
    }

    void connect() {
        connectWebAudio(ring_->samples, kRingFrames, reinterpret_cast<std::uint32_t*>(&ring_->written),
                        kProcessorFrames);
    }
    // The worklet runs: from now on the mixer renders on its own thread, into the ring.
    // `aheadFrames` (a whole number of quanta) is what it keeps in the ring, within 512 frames and
    // the ring's room; returns what it keeps.
    int startMixerThread(int aheadFrames) {
        if (thread_.joinable()) return aheadFrames_;
        aheadFrames_ = std::clamp(aheadFrames, kLeastAheadFrames, kRingFrames);
        logTagged(LogPriority::Info, "audio", "AudioWorklet, the ring %d frames ahead (%.1f ms)",
                  aheadFrames_, 1000.0 * aheadFrames_ / mixer_->sampleRate());
        thread_ = std::thread([this] { fillRing(); });
        return aheadFrames_;
    }

    std::uint64_t framesRendered() const { return mixer_->framesRendered(); }
    std::uint32_t underruns() const { return ring_->underruns.load(std::memory_order_relaxed); }
    // The loudest value rendered since the last call (0 ... 1). Any thread.
    float takePeak() { return peak_.exchange(0.0f); }

    // The ScriptProcessor's block: `frames` mixed frames, interleaved L R; null once the mixer
    // renders on its own thread (one render side only). Main thread.
    float* render(int frames) {
        if (thread_.joinable()) return nullptr;
        block_.resize(static_cast<std::size_t>(frames) * 2);
        renderInto(block_.data(), frames);
        return block_.data();
    }

private:
    void renderInto(float* out, int frames) {
        mixer_->render(out, frames);
        float peak = 0.0f;
        for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(out[i]));
        float seen = peak_.load(std::memory_order_relaxed);
        while (peak > seen && !peak_.compare_exchange_weak(seen, peak)) {
        }
    }

    // The mixer thread: a quantum at a time until the ring holds aheadFrames_, then asleep until
    // the worklet has read (it wakes the read count) or a tenth of a second has passed.
    void fillRing() {
        while (!quit_.load(std::memory_order_relaxed)) {
            const std::uint32_t read = ring_->read.load(std::memory_order_acquire);
            const std::uint32_t written = ring_->written.load(std::memory_order_relaxed);
            if (written - read + kQuantumFrames <= static_cast<std::uint32_t>(aheadFrames_)) {
                renderInto(ring_->samples + (written % kRingFrames) * 2, kQuantumFrames);
                ring_->written.store(written + kQuantumFrames, std::memory_order_release);
                continue;
            }
            emscripten_futex_wait(&ring_->read, read, 100.0);
        }
    }

    std::unique_ptr<AudioRing> ring_;
    std::vector<float> block_;
    std::atomic<float> peak_{0.0f};
    std::atomic<bool> quit_{false};
    int aheadFrames_ = kLeastAheadFrames;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<SoundDevice> createWebAudioSoundDevice() {
    const int rate = openWebAudio(kDeviceSampleRate);
    if (rate <= 0) {
        logTagged(LogPriority::Warn, "audio", "the browser has no Web Audio: the game runs silently");
        return nullptr;
    }
    auto device = std::make_unique<WebAudioSoundDevice>(rate);
    device->connect();
    logTagged(LogPriority::Info, "audio", "Web Audio at %d Hz", rate);
    return device;
}

}  // namespace engine

// Frames the page's audio has rendered so far (a double, as JavaScript numbers are); for its tests.
extern "C" EMSCRIPTEN_KEEPALIVE double piano_web_audio_frames() {
    return engine::g_device ? static_cast<double>(engine::g_device->framesRendered()) : 0.0;
}

// The loudest value the page's audio rendered since the last call; for its tests.
extern "C" EMSCRIPTEN_KEEPALIVE double piano_web_audio_peak() {
    return engine::g_device ? static_cast<double>(engine::g_device->takePeak()) : 0.0;
}

// Quanta the worklet found the ring short of (and played silence for); for the latency benchmark.
extern "C" EMSCRIPTEN_KEEPALIVE double piano_web_audio_underruns() {
    return engine::g_device ? static_cast<double>(engine::g_device->underruns()) : 0.0;
}

// Called by the page's ScriptProcessor for each block: the mixed frames, interleaved L R.
extern "C" EMSCRIPTEN_KEEPALIVE float* piano_web_audio_render(int frames) {
    if (!engine::g_device) return nullptr;
    return engine::g_device->render(frames);
}

// Called by the page once its AudioWorklet runs, with the frames its audio thread takes at once.
// Returns the frames the mixer thread keeps in the ring.
extern "C" EMSCRIPTEN_KEEPALIVE int piano_web_audio_worklet_started(int aheadFrames) {
    return engine::g_device ? engine::g_device->startMixerThread(aheadFrames) : 0;
}
