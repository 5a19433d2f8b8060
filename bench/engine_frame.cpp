// Cost of one engine frame on a screen shaped like the free-play keyboards (two strips of 85 key
// buttons, 50 labels and 49 markers each, about 370 nodes) with falling-note actions running, of
// the touch hit test on it, and of the tree dump. The renderer counts quads and draws nothing.
#include <benchmark/benchmark.h>

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/internal/touch_dispatcher.h"
#include "engine/core/main_queue.h"
#include "engine/core/renderer.h"
#include "engine/core/view.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "tests/unit/engine_test_fakes.h"

using namespace engine;
using enginetest::blank;

namespace {

// A one by one size is enough here because the renderer below ignores the texture it is handed.
class NullTexture : public Texture {
public:
    int width() const override { return 1; }
    int height() const override { return 1; }
};

class CountingRenderer : public Renderer {
public:
    // Every call makes a fresh texture and ignores the image, so no pixels are copied or uploaded.
    std::shared_ptr<Texture> createTexture(const Image&) override { return std::make_shared<NullTexture>(); }
    void beginFrame(Color) override {}
    void drawQuad(const Texture&, const Rect&, const Vec2*, Color) override { ++quads; }
    bool readCanvas(Image&) override { return false; }
    void present() override {}
    // Grows over every frame drawn and is never reset, so a reader has to divide it by the number
    // of frames.
    long long quads = 0;
};

class BenchView : public View {
public:
    const std::string& title() const override { return title_; }
    void setDesignResolution(Size, FitPolicy) override {}
    Size designSize() const override { return kCanvasSize; }
    Renderer& renderer() override { return renderer_; }
    // Public and held by its concrete type so that BM_Frame can read the quad count, which the
    // Renderer interface does not offer.
    CountingRenderer renderer_;

private:
    std::string title_ = "bench";
};

// Takes only the size from the picture. With the anchor at zero, x and y place the key's corner,
// not its centre.
std::shared_ptr<Button> key(const std::shared_ptr<PictureData>& picture, float x, float y) {
    auto button = std::make_shared<Button>();
    button->setContentSize({float(picture->width()), float(picture->height())});
    button->setAnchorPoint({0, 0});
    button->setPosition(x, y);
    button->setClickHandler([](Button&) {});
    return button;
}

// Member order matters: the director is built from the queue, so the queue must be declared first,
// and it is then also destroyed after the director.
struct KeyboardScene {
    MainQueue queue;
    Director director{queue};
    std::shared_ptr<BenchView> view = std::make_shared<BenchView>();
    std::shared_ptr<Scene> scene = Scene::create();

    // Builds the whole tree before the scene is run. Each strip gets 50 white keys, 35 black keys,
    // 49 markers and 50 labels; two strips with their bars, the layer and the scene make 372
    // nodes, plus one per falling note.
    explicit KeyboardScene(int fallingNotes) {
        auto white = blank(58, 300), black = blank(60, 337), marker = blank(30, 30), strip = blank(6400, 330);
        auto layer = Layer::create();
        scene->addChild(layer);
        for (int panel = 0; panel < 2; ++panel) {
            auto bar = Picture::create(strip);
            bar->setPosition(-2304, float(panel * 310));
            layer->addChild(bar, 1);
            for (int i = 0; i < 50; ++i) {
                auto w = key(white, 128.0f * i, 0);
                // 58 * 2.2 = 127.6, so a white key nearly fills the 128 pitch between keys.
                w->setScale(2.2f, 1.0f);
                bar->addChild(w, 100);
                // Five of every seven white keys have a black key on their left; remainders 0 and
                // 3 have none. For i = 1 it starts at x = 128 - 64 = 64.
                int k = i % 7;
                if (k == 1 || k == 2 || k == 4 || k == 5 || k == 6) {
                    auto b = key(black, 128.0f * i - 64, 128);
                    b->setScale(1.1f, 0.3f);
                    bar->addChild(b, 102);
                }
                if (i < 49) {
                    auto m = Picture::create(marker);
                    m->setPosition(128.0f * i + 65, 40);
                    bar->addChild(m, 101);
                }
                auto label = Picture::create(marker);  // stands in for a rendered label
                label->setPosition(128.0f * i + 65, 40);
                bar->addChild(label, 102);
            }
        }
        director.setView(view);
        director.runWithScene(scene);
        for (int n = 0; n < fallingNotes; ++n) {
            auto note = Picture::create(marker);
            note->setPosition(200.0f + 10.0f * float(n % 90), 720);
            layer->addChild(note, 300);
            // Each move lasts 0.01 s longer than the one before, so 40 notes take 2.00 to 2.39 s
            // and do not all land on the same frame.
            note->runAction(moveTo(2.0 + 0.01 * n, {note->position().x, 184}));
            layer->runAction(sequence(delay(1.53), call([] {})));
        }
    }
};

void BM_Frame(benchmark::State& state) {
    // The scene is built outside the timed loop, and anew for each run, so the quad count starts
    // from zero.
    KeyboardScene k(int(state.range(0)));
    for (auto _ : state) k.director.frame(1.0 / 60.0);
    state.counters["quads/frame"] =
        benchmark::Counter(double(k.view->renderer_.quads) / double(state.iterations()));
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_TouchHitTest(benchmark::State& state) {
    KeyboardScene k(0);
    for (auto _ : state) benchmark::DoNotOptimize(TouchDispatcher::topmostAt(*k.scene, {400, 100}));
}
BENCHMARK(BM_TouchHitTest)->Unit(benchmark::kMicrosecond);

void BM_DumpTree(benchmark::State& state) {
    KeyboardScene k(0);
    for (auto _ : state) benchmark::DoNotOptimize(k.director.dumpTree());
}
BENCHMARK(BM_DumpTree)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
