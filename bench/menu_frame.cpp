// Cost of a whole main-menu frame on the software renderer, with the real package's pictures: the
// engine's frame (actions, drawing) and the renderer's present, once with nothing changing (the
// idle menu) and once with a button moving every frame (so every frame must be drawn anew).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/net/http_transport.h"
#include "game/menu/main_scene.h"

namespace {

struct Menu {
    std::unique_ptr<engine::Engine> engine;
    engine::Node* moving = nullptr;

    Menu() {
        engine::EngineSetup setup;
        setup.packageDir = PIANO_ASSETS_DIR;
        setup.writableDir = "/tmp/bench-menu-frame-writable/";
        setup.images = std::make_unique<engine::SdlImageDecoder>();
        setup.fonts = std::make_unique<engine::SdlFontRenderer>(
            engine::SdlFontRenderer::findDefaultFont(PIANO_ASSETS_DIR));
        setup.sound = engine::createHeadlessSoundDevice("");
        engine = std::make_unique<engine::Engine>(std::move(setup));
        std::string error;
        engine->director().setView(engine::SdlSurfaceView::create("bench", error));
        engine->director().runWithScene(MainScene::createScene());
        for (int i = 0; i < 3; ++i) frame();
        // The last button of the menu's layer (the drum button) is the one that moves.
        engine::Scene* scene = engine->director().runningScene();
        if (scene && !scene->children().empty() && !scene->children().front()->children().empty())
            moving = scene->children().front()->children().back().get();
    }

    void frame() {
        engine->work().waitIdle();
        engine->director().frame(1.0 / 60.0);
        engine->director().view()->renderer().present();
    }
};

void BM_MenuFrameIdle(benchmark::State& state) {
    Menu menu;
    for (auto _ : state) menu.frame();
}
BENCHMARK(BM_MenuFrameIdle)->Unit(benchmark::kMillisecond);

void BM_MenuFrameChanging(benchmark::State& state) {
    Menu menu;
    if (!menu.moving) {
        state.SkipWithError("no button to move");
        return;
    }
    engine::Vec2 home = menu.moving->position();
    int turn = 0;
    for (auto _ : state) {
        menu.moving->setPosition(home.x + static_cast<float>(turn++ % 2), home.y);
        menu.frame();
    }
}
BENCHMARK(BM_MenuFrameChanging)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
