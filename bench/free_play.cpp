// The free-play screen as a player runs it, on the SDL software renderer (the headless backend):
// the main-thread cost of one frame with both strips moving (170 key buttons, 100 labels, 98
// markers), the touch hit test on that tree, and the time from ten fingers coming down on keys to
// the audio callback that has mixed the first frame of all ten notes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "engine/backend/curl/curl_http_transport.h"
#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/core/director.h"
#include "engine/core/internal/touch_dispatcher.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/sound/mixer.h"
#include "engine/services/sound/sound_decoder.h"
#include "engine/ui/picture.h"
#include "game/app/notes.h"
#include "game/keyboard/keyboard_layout.h"
#include "game/keyboard/tanzoumoshi.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCallbackFrames = 256;

// A sound device whose mixer is pulled by a thread every 256 frames of real time, as a sound card's
// callback would, noting when a callback has mixed the first frame of newly started voices.
class CallbackDevice final : public engine::SoundDevice {
public:
    CallbackDevice() : callback_([this] { run(); }) {}
    ~CallbackDevice() override {
        running_.store(false);
        callback_.join();
    }
    int sampleRate() const override { return mixer_.sampleRate(); }
    std::shared_ptr<const engine::PcmSample> decode(const std::string& bytes, std::string& error) override {
        auto sample = engine::decodeSound(bytes, mixer_.sampleRate(), error);
        return sample ? engine::toPackedPcm(*sample) : nullptr;
    }
    int start(std::shared_ptr<const engine::PcmSample> sample, const engine::VoiceRequest& request) override {
        return mixer_.start(std::move(sample), request);
    }
    void advance(double) override { mixer_.collect(); }

    std::uint64_t begun() const { return begun_.load(); }
    Clock::time_point begunAt() const { return Clock::time_point(Clock::duration(begunAt_.load())); }
    std::chrono::nanoseconds period() const {
        return std::chrono::nanoseconds(1'000'000'000LL * kCallbackFrames / mixer_.sampleRate());
    }

private:
    void run() {
        std::vector<float> out(kCallbackFrames * 2);
        auto next = Clock::now();
        while (running_.load()) {
            std::uint64_t before = mixer_.voicesBegun();
            mixer_.render(out.data(), kCallbackFrames);
            benchmark::DoNotOptimize(out.data());
            if (mixer_.voicesBegun() != before) {
                begunAt_.store(Clock::now().time_since_epoch().count());
                begun_.store(mixer_.voicesBegun());
            }
            next += period();
            std::this_thread::sleep_until(next);
        }
    }

    engine::Mixer mixer_;
    std::atomic<bool> running_{true};
    std::atomic<std::uint64_t> begun_{0};
    std::atomic<Clock::rep> begunAt_{0};
    std::thread callback_;
};

struct FreePlayRun {
    CallbackDevice* device = nullptr;
    std::unique_ptr<engine::Engine> engine;

    explicit FreePlayRun(bool realTimeSound) {
        engine::EngineSetup setup;
        setup.packageDir = PIANO_ASSETS_DIR;
        setup.writableDir = "/tmp/bench-free-play-writable";
        setup.images = std::make_unique<engine::SdlImageDecoder>();
        setup.fonts = std::make_unique<engine::SdlFontRenderer>(
            engine::SdlFontRenderer::findDefaultFont(PIANO_ASSETS_DIR));
        setup.http = engine::createCurlHttpTransport();
        if (realTimeSound) {
            auto sound = std::make_unique<CallbackDevice>();
            device = sound.get();
            setup.sound = std::move(sound);
        } else {
            setup.sound = engine::createHeadlessSoundDevice("");
        }
        engine = std::make_unique<engine::Engine>(std::move(setup));
        engine::Director& director = engine->director();
        std::string error;
        director.setView(engine::SdlSurfaceView::create("bench", error));
        for (const std::string& note : noteNames()) engine->effects().preload(notePath(note));
        director.runWithScene(Tanzoumoshi::createScene());
        frame();
    }
    // As the host does: the renderer draws a frame when it is shown.
    void frame() {
        engine->work().waitIdle();
        engine->director().frame(1.0 / 60.0);
        engine->director().view()->renderer().present();
    }
    Tanzoumoshi& screen() {
        return *static_cast<Tanzoumoshi*>(engine->director().runningScene()->children().front().get());
    }
};

void BM_FreePlayFrame(benchmark::State& state) {
    FreePlayRun run(false);
    engine::Picture* lower = run.screen().strip(Tanzoumoshi::Keyboard::Lower);
    engine::Picture* upper = run.screen().strip(Tanzoumoshi::Keyboard::Upper);
    int n = 0;
    double total = 0.0;
    for (auto _ : state) {
        // Both strips keep moving, as while the slider is dragged and an arrow pressed.
        float shift = float(n++ % 128);
        lower->setPosition(-2304 - shift, 0);
        upper->setPosition(-3584 + shift, 0);
        auto start = Clock::now();
        run.engine->director().frame(1.0 / 60.0);
        run.engine->director().view()->renderer().present();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Share of a 60 Hz frame's 16.7 ms.
    state.counters["frame_%"] = 100.0 * total / double(std::max<std::int64_t>(state.iterations(), 1)) * 60.0;
}
BENCHMARK(BM_FreePlayFrame)->Unit(benchmark::kMillisecond);

void BM_FreePlayHitTest(benchmark::State& state) {
    FreePlayRun run(false);
    engine::Scene& scene = *run.engine->director().runningScene();
    // A black key of the upper keyboard, a white key of the lower one, and an empty spot.
    const engine::Vec2 points[] = {{890, 500}, {700, 60}, {640, 700}};
    engine::Vec2 point = points[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(engine::TouchDispatcher::topmostAt(scene, point));
}
BENCHMARK(BM_FreePlayHitTest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Ten fingers come down on ten keys of both keyboards at a random moment between two callbacks;
// timed from the touches until the callback that has mixed all ten notes' first frames returns.
void BM_TenFingerTapToFirstMixedFrame(benchmark::State& state) {
    FreePlayRun run(true);
    Tanzoumoshi& screen = run.screen();
    std::vector<engine::Vec2> keys;
    for (int i = 0; i < 5; ++i) {
        engine::Picture* lower = screen.strip(Tanzoumoshi::Keyboard::Lower);
        engine::Picture* upper = screen.strip(Tanzoumoshi::Keyboard::Upper);
        keys.push_back(lower->toCanvas(whiteKeyPosition(18 + 2 * i, 0) + engine::Vec2{64, 60}));
        keys.push_back(upper->toCanvas(whiteKeyPosition(28 + 2 * i, 310) + engine::Vec2{64, 60}));
    }
    engine::Director& director = run.engine->director();
    std::mt19937 random(1);
    std::uniform_int_distribution<long long> phase(0, run.device->period().count());
    double worst = 0.0, total = 0.0;
    std::uint64_t taps = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(phase(random)));
        std::uint64_t target = run.device->begun() + keys.size();
        auto touched = Clock::now();
        for (std::size_t f = 0; f < keys.size(); ++f) director.touchBegan(int(f), keys[f]);
        director.frame(1.0 / 60.0);
        while (run.device->begun() < target) std::this_thread::yield();
        double seconds = std::chrono::duration<double>(run.device->begunAt() - touched).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        total += seconds;
        ++taps;
        for (std::size_t f = 0; f < keys.size(); ++f) director.touchEnded(int(f), keys[f]);
        director.frame(1.0 / 60.0);
    }
    state.counters["mean_ms"] = 1000.0 * total / double(std::max<std::uint64_t>(taps, 1));
    state.counters["worst_ms"] = 1000.0 * worst;
    state.counters["callback_ms"] = 1000.0 * kCallbackFrames / engine::kDeviceSampleRate;
}
BENCHMARK(BM_TenFingerTapToFirstMixedFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
