// Sound benchmarks: how long a play request waits until its first frame is mixed (a simulated
// 256-frame audio callback running in real time on its own thread), what one callback costs with
// many voices, and how long the 98 preloads of the package take to read and decode.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/headless_sound.h"
#include "engine/services/sound/audio_log.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/sound/mixer.h"
#include "engine/services/sound/sound_decoder.h"
#include "engine/services/store/files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCallbackFrames = 256;

std::vector<std::string> packageSamples() {
    static const char* names[] = {"c", "cm", "d", "dm", "e", "f", "fm", "g", "gm", "a", "am", "b"};
    std::vector<std::string> paths;
    for (int midi = 24; midi <= 108; ++midi) {
        std::string n = names[midi % 12];
        paths.push_back("1111/" + n.substr(0, 1) + std::to_string(midi / 12 - 1) + n.substr(1) + ".mp3");
    }
    for (const char* d : {"closehh", "crash1", "crash2", "floor", "kick", "openhh", "ride", "snare", "splash",
                          "tom1", "tom2", "tom3", "bell"}) {
        paths.push_back(std::string("jzg/") + d + ".ogg");
    }
    return paths;
}

std::shared_ptr<const engine::PcmSample> pianoNote(const std::string& name) {
    engine::Files files(PIANO_ASSETS_DIR, "/tmp/bench-sound-writable");
    std::string error;
    auto s = engine::decodeSound(files.read("1111/" + name + ".mp3"), 44100, error);
    if (!s) {
        std::fprintf(stderr, "cannot decode %s: %s\n", name.c_str(), error.c_str());
        return nullptr;
    }
    return std::make_shared<engine::PcmSample>(engine::toPcm(*s));
}

// A play request on the main thread until the callback that mixes its first frame has returned.
// The callback thread renders 256 frames every 5.8 ms of real time, as a sound card would ask;
// requests arrive at random moments between callbacks. Add the limiter's look-ahead (64 frames,
// 1.45 ms) and the device's own buffer for the time until the frame is heard.
void BM_PlayToFirstMixedFrame(benchmark::State& state) {
    engine::Mixer mixer;
    auto sample = pianoNote("a4");
    if (!sample) {
        state.SkipWithError("no sample");
        return;
    }
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * kCallbackFrames / mixer.sampleRate());
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> mixedCount{0};
    std::atomic<Clock::rep> mixedAt{0};
    std::thread callback([&] {
        std::vector<float> out(kCallbackFrames * 2);
        auto next = Clock::now();
        while (running.load()) {
            std::uint64_t before = mixer.voicesBegun();
            mixer.render(out.data(), kCallbackFrames);
            benchmark::DoNotOptimize(out.data());
            if (mixer.voicesBegun() != before) {
                mixedAt.store(Clock::now().time_since_epoch().count());
                mixedCount.store(mixer.voicesBegun());
            }
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    std::mt19937 random(1);
    std::uniform_int_distribution<long long> phase(0, period.count());
    double worst = 0.0, total = 0.0;
    std::uint64_t plays = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(phase(random)));
        std::uint64_t seen = mixedCount.load();
        auto requested = Clock::now();
        mixer.start(sample, {});
        while (mixedCount.load() == seen) std::this_thread::yield();
        double seconds =
            std::chrono::duration<double>(Clock::duration(mixedAt.load()) - requested.time_since_epoch())
                .count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        total += seconds;
        ++plays;
        mixer.collect();
    }
    running.store(false);
    callback.join();
    state.counters["mean_ms"] = 1000.0 * total / std::max<std::uint64_t>(plays, 1);
    state.counters["worst_ms"] = 1000.0 * worst;
    state.counters["callback_ms"] = 1000.0 * kCallbackFrames / mixer.sampleRate();
}
BENCHMARK(BM_PlayToFirstMixedFrame)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// CPU time of one 256-frame callback with N overlapping piano voices (limiter included).
void BM_MixCallback(benchmark::State& state) {
    engine::Mixer mixer;
    std::vector<std::shared_ptr<const engine::PcmSample>> notes;
    for (const char* n : {"c2", "g2", "c3", "e3", "g3", "c4", "e4", "g4", "c5", "e5", "g5", "c6"}) {
        auto s = pianoNote(n);
        if (!s) {
            state.SkipWithError("no sample");
            return;
        }
        notes.push_back(s);
    }
    const int voices = static_cast<int>(state.range(0));
    std::vector<float> out(kCallbackFrames * 2);
    engine::VoiceRequest looping;
    looping.loop = true;  // keeps the count steady however long the benchmark runs
    for (int v = 0; v < voices; ++v) mixer.start(notes[v % notes.size()], looping);
    mixer.render(out.data(), kCallbackFrames);
    for (auto _ : state) {
        mixer.render(out.data(), kCallbackFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Per-callback time as a share of the callback's own 5.8 ms.
    const double callbackSeconds = 1.0 * kCallbackFrames / mixer.sampleRate();
    state.counters["budget_%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * callbackSeconds / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixCallback)->Arg(1)->Arg(11)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// The game's start-up preload: all 98 samples read and decoded into a fresh player's cache, with
// the device at 44.1 kHz (the samples' own rate) and at 48 kHz (converted once at load).
void BM_PreloadAll98(benchmark::State& state) {
    engine::Files files(PIANO_ASSETS_DIR, "/tmp/bench-sound-writable");
    const std::vector<std::string> paths = packageSamples();
    const int rate = static_cast<int>(state.range(0));
    double megabytes = 0.0;
    for (const std::string& p : paths) {
        std::string error;
        auto s = engine::decodeSound(files.read(p), rate, error);
        // What the cache keeps: 16-bit values, packed.
        if (s) megabytes += static_cast<double>(engine::toPackedPcm(*s)->bytes()) / 1e6;
    }
    for (auto _ : state) {
        engine::EffectPlayer player(
            files, std::make_unique<engine::HeadlessSoundDevice>("", rate), [] { return 0.0; }, nullptr);
        for (const std::string& p : paths) player.preload(p);
        state.PauseTiming();
        for (const std::string& p : paths) {
            if (!player.isCached(p)) state.SkipWithError(("not cached: " + p).c_str());
        }
        state.ResumeTiming();
    }
    state.counters["decoded_MB"] = megabytes;
}
BENCHMARK(BM_PreloadAll98)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
