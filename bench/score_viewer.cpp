// The score viewer on the SDL software renderer (the headless backend): building the viewer with a
// three-page score (each page a 2560 x 610 JPEG read and decoded afresh from the writable folder,
// then uploaded on the first frame), and one frame while a page slides under the finger.
// The pages are the score site's own (scores/pages); without them the benchmarks say so and skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "engine/backend/curl/curl_http_transport.h"
#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/core/director.h"
#include "engine/core/renderer.h"
#include "engine/core/view.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/store/files.h"
#include "game/app/session.h"
#include "game/notation/game_puzi.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ViewerRun {
    std::unique_ptr<engine::Engine> engine;
    bool havePages = true;

    ViewerRun() {
        engine::EngineSetup setup;
        setup.packageDir = PIANO_ASSETS_DIR;
        setup.writableDir = "/tmp/bench-score-viewer-writable";
        setup.images = std::make_unique<engine::SdlImageDecoder>();
        setup.fonts = std::make_unique<engine::SdlFontRenderer>(
            engine::SdlFontRenderer::findDefaultFont(PIANO_ASSETS_DIR));
        setup.sound = engine::createHeadlessSoundDevice("");
        setup.http = engine::createCurlHttpTransport();
        engine = std::make_unique<engine::Engine>(std::move(setup));
        std::string error;
        engine->director().setView(engine::SdlSurfaceView::create("bench", error));

        // The pages as a download leaves them: in the writable folder, under ".png" names.
        quputupian.clear();
        for (int i = 1; i <= 3; ++i) {
            fs::path page =
                fs::path(PIANO_SOURCE_DIR) / "scores/pages" / ("wuxijing_" + std::to_string(i) + ".jpg");
            std::string stored = engine->files().writablePath() + "wuxijing_" + std::to_string(i) + ".png";
            std::error_code ec;
            fs::copy_file(page, stored, fs::copy_options::overwrite_existing, ec);
            havePages = havePages && !ec;
            quputupian.push_back(stored);
        }
        zhangshu = 3;
    }
    // One frame as the host runs it: the engine's frame, then the present that draws it.
    void frame() {
        engine->work().waitIdle();
        engine->director().frame(1.0 / 60.0);
        engine->director().view()->renderer().present();
    }
};

void BM_OpenThreePageViewer(benchmark::State& state) {
    ViewerRun run;
    if (!run.havePages) {
        state.SkipWithError("scores/pages/wuxijing_*.jpg not found");
        return;
    }
    for (auto _ : state) {
        // Until the first frame shows the viewer: build, decode, upload, draw.
        run.engine->director().replaceScene(GamePuzi::createScene());
        run.frame();
        run.frame();
    }
}
BENCHMARK(BM_OpenThreePageViewer)->Unit(benchmark::kMillisecond);

void BM_ViewerFrameWhileSwiping(benchmark::State& state) {
    ViewerRun run;
    if (!run.havePages) {
        state.SkipWithError("scores/pages/wuxijing_*.jpg not found");
        return;
    }
    run.engine->director().runWithScene(GamePuzi::createScene());
    run.frame();
    engine::Director& director = run.engine->director();
    director.touchBegan(0, {1000, 460});
    run.frame();
    int n = 0;
    double total = 0.0;
    for (auto _ : state) {
        // The finger sweeps back and forth over a third of the page, so two pages are in sight.
        director.touchMoved(0, {1000.0f - float(n++ % 400), 460});
        auto start = Clock::now();
        director.frame(1.0 / 60.0);
        director.view()->renderer().present();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    director.touchEnded(0, {1000, 460});
    // Share of a 60 Hz frame's 16.7 ms.
    state.counters["frame_%"] = 100.0 * total / double(std::max<std::int64_t>(state.iterations(), 1)) * 60.0;
}
BENCHMARK(BM_ViewerFrameWhileSwiping)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
