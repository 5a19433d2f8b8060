// Cost of one song-list frame on the headless software canvas while a finger drags the list (rows
// leave and enter sight every frame, their views are refilled from the key-value store), and of a
// category switch (reread the list, reload the table). The package is the real one with a long pop
// list put in its place.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/core/director.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/net/http_transport.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/table_view.h"
#include "game/challenge/select_scene.h"

namespace fs = std::filesystem;

namespace {

// The real package with a 300-song pop list, every third song with a stored result.
struct SongListStage {
    fs::path dir = fs::temp_directory_path() / ("pianogame-bench-songlist-" + std::to_string(::getpid()));
    std::unique_ptr<engine::Engine> engine;

    SongListStage() {
        fs::remove_all(dir);
        fs::create_directories(dir / "package" / "fonts");
        for (const char* folder : {"", "fonts"})
            for (const auto& entry : fs::directory_iterator(fs::path(PIANO_ASSETS_DIR) / folder))
                if (entry.is_regular_file() && entry.path().filename() != "liuxingyinyue.txt")
                    fs::create_symlink(entry.path(), dir / "package" / folder / entry.path().filename());
        std::ofstream list(dir / "package" / "liuxingyinyue.txt", std::ios::binary);
        for (int k = 0; k < 300; ++k) list << "<lv " << k % 9 << ">-song" << k << ".xml=歌曲" << k << "-\n";
        list.close();

        engine::EngineSetup setup;
        setup.packageDir = (dir / "package").string();
        setup.writableDir = (dir / "writable").string();
        setup.images = std::make_unique<engine::SdlImageDecoder>();
        setup.fonts = std::make_unique<engine::SdlFontRenderer>(
            engine::SdlFontRenderer::findDefaultFont(setup.packageDir));
        setup.sound = engine::createHeadlessSoundDevice("");
        engine = std::make_unique<engine::Engine>(std::move(setup));
        for (int k = 0; k < 300; k += 3)
            engine->store().set("歌曲" + std::to_string(k), std::to_string(k % 101));
        engine->store().flush();
        engine->director().setViewFactory([](const std::string& title) -> std::shared_ptr<engine::View> {
            std::string error;
            return engine::SdlSurfaceView::create(title, error);
        });
        engine->director().setView(engine->director().createView("bench"));
        engine->director().runWithScene(SelectScene::createScene());
        frame();
    }
    ~SongListStage() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // As the host does: the renderer draws a frame when it is shown.
    void frame() {
        engine->work().waitIdle();
        engine->director().frame(1.0 / 60.0);
        engine->director().view()->renderer().present();
    }
    SelectScene* screen() {
        engine::Scene* scene = engine->director().runningScene();
        return scene ? dynamic_cast<SelectScene*>(scene->children().front().get()) : nullptr;
    }
};

// A finger drags the list up 24 points a frame (a fast scroll: a new row every few frames) for
// 600 frames, then back down; each iteration is one frame: input, layout, row refills, drawing.
void BM_SongListDragFrame(benchmark::State& state) {
    SongListStage stage;
    engine::Director& director = stage.engine->director();
    float y = 100;
    float step = 24;
    int frames = 0;
    director.touchBegan(0, {720, y});
    stage.frame();
    for (auto _ : state) {
        if (++frames % 600 == 0) step = -step;
        y += step;
        director.touchMoved(0, {720, y});
        stage.frame();
    }
    director.touchEnded(0, {720, y});
    stage.frame();
    state.counters["offset"] = stage.screen()->table()->contentOffset();
}
BENCHMARK(BM_SongListDragFrame)->Unit(benchmark::kMillisecond);

// A frame of the list at rest, for comparison: drawing only.
void BM_SongListRestingFrame(benchmark::State& state) {
    SongListStage stage;
    for (auto _ : state) stage.frame();
}
BENCHMARK(BM_SongListRestingFrame)->Unit(benchmark::kMillisecond);

// A category button's work: reread and parse the list, reload the table (refill the rows in sight).
void BM_SongListCategorySwitch(benchmark::State& state) {
    SongListStage stage;
    SelectScene* screen = stage.screen();
    for (auto _ : state) {
        screen->qiegequpu();
        screen->table()->reloadData();
    }
}
BENCHMARK(BM_SongListCategorySwitch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
