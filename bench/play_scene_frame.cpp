// Main-thread cost of one play-scene frame (update and draw on the software renderer) with about 30
// notes falling and both hit effects running all the time: the real play scene on the real package
// pictures, a score with a note every 50 ms, and a tap on the oldest note every 12 frames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/core/director.h"
#include "engine/core/renderer.h"
#include "engine/core/view.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/net/http_transport.h"
#include "engine/ui/picture.h"
#include "game/app/session.h"
#include "game/app/text_helpers.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/play_rules.h"
#include "tools/perfect_player/perfect_play.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

// 200 bars of 2 s, each with 39 notes 50 ms apart walking over the twelve keys.
std::string denseScore() {
    const char* const names[] = {"c4", "c4m", "d4", "d4m", "e4", "f4", "f4m", "g4", "g4m", "a4", "a4m", "b4"};
    std::string bar;
    for (int i = 0; i < 39; ++i) bar += std::string("<s") + names[i % 12] + "</s><d50</d></no>";
    std::string text = "<tou>1995</tou>";
    for (int b = 0; b < 200; ++b) text += bar + "</nu>";
    return text + "</part><s</s><d0</d></no></nu></part>";
}

void PlaySceneFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path package = fs::temp_directory_path() / ("pianogame-bench-" + std::to_string(::getpid()));
    fs::remove_all(package);
    fs::create_directories(package / "gangxml");
    for (const auto& entry : fs::directory_iterator(PIANO_ASSETS_DIR)) {
        if (entry.is_regular_file()) fs::create_symlink(entry.path(), package / entry.path().filename());
    }
    fs::create_symlink(fs::path(PIANO_ASSETS_DIR) / "fonts", package / "fonts");
    std::string raw;
    scramble(denseScore(), raw);
    std::ofstream(package / "gangxml" / "dense.xml", std::ios::binary) << raw;

    {
        engine::EngineSetup setup;
        setup.packageDir = package.string();
        setup.writableDir = (package / "writable").string();
        setup.images = std::make_unique<engine::SdlImageDecoder>();
        setup.fonts = std::make_unique<engine::SdlFontRenderer>(
            engine::SdlFontRenderer::findDefaultFont(package.string()));
        setup.sound = engine::createHeadlessSoundDevice("");
        engine::Engine eng(std::move(setup));
        engine::Director& director = eng.director();
        std::string error;
        director.setView(engine::SdlSurfaceView::create("bench", error));
        lujing = "dense.xml";
        director.runWithScene(GameScene::createScene());
        // As the host does: the frame, then the canvas shown (the renderer draws its quads then).
        auto frame = [&] {
            eng.work().waitIdle();
            director.frame(kStep);
            director.view()->renderer().present();
        };
        while (director.time() < 6.0) frame();

        long long frames = 0, live = 0;
        for (auto _ : state) {
            auto* game = dynamic_cast<GameScene*>(director.runningScene()->children().front().get());
            if (frames % 12 == 0 && game && !game->liveNotesForTest().empty()) {
                const auto& oldest = game->liveNotesForTest().front();
                float x = 0, y = 0;
                if (perfect_play::keyPoint(play_rules::keyOfNote(oldest->name()), x, y)) {
                    director.touchBegan(1, {x, y});
                    director.touchEnded(1, {x, y});
                }
            }
            frame();
            if (game) live += static_cast<long long>(game->liveNotesForTest().size());
            ++frames;
        }
        state.counters["live_notes"] = frames ? double(live) / double(frames) : 0.0;
        state.counters["hits"] = double(fenperfect + fengood + fenqiangpai + mis);
    }
    fs::remove_all(package);
}
BENCHMARK(PlaySceneFrame)->Unit(benchmark::kMillisecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
