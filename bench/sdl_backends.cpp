// Cost of the SDL picture and text backends on the headless (software) canvas: a menu-shaped frame
// (a stretched full-screen background, seven buttons, a turning spinner), the single quad kinds,
// reading the canvas back, decoding a package picture, header-only size reading and text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_renderer.h"

using namespace engine;

namespace {

// Every seventh pixel, counted from 0 along the whole buffer, gets alpha 128 whatever c.a is, so
// even a colour with alpha 255 gives a picture that needs blending. The cast on w carries the
// whole product into size_t.
Image solid(int w, int h, Color c) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = c.r, image.rgba[i + 1] = c.g, image.rgba[i + 2] = c.b;
        image.rgba[i + 3] = (i / 4) % 7 == 0 ? 128 : c.a;  // some translucent pixels to blend
    }
    return image;
}

// Corners (bottom-left, bottom-right, top-right, top-left) of a w x h picture centred at (x, y),
// scaled by (sx, sy) and turned by `degrees` anticlockwise.
void corners(Vec2 out[4], float x, float y, float w, float h, float sx, float sy, float degrees) {
    float c = std::cos(degrees * static_cast<float>(M_PI) / 180.0f);
    float s = std::sin(degrees * static_cast<float>(M_PI) / 180.0f);
    // A unit square around the origin, in the corner order of out. Being centred on zero, it is
    // scaled and turned about its middle before x and y move it into place.
    const float u[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, v[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        // Scaling comes before turning, so a stretched picture stays a rectangle at any angle. A
        // width of 240 with sx 2.5 gives px of -300 and 300, so at x = 640 without a turn the
        // corners lie at 340 and 940.
        float px = u[i] * w * sx, py = v[i] * h * sy;
        out[i] = {x + px * c - py * s, y + px * s + py * c};
    }
}

// Binary mode keeps the picture's bytes unchanged. A file that can't be opened gives an empty
// string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The member order matters: error is passed to createSoftware, and the renderer makes the
// textures. In destruction the canvas lets go of its textures before the renderer goes.
struct Canvas {
    std::string error;
    std::unique_ptr<SdlRenderer> renderer = SdlRenderer::createSoftware(error);
    std::shared_ptr<Texture> background = renderer->createTexture(solid(800, 480, {90, 140, 230, 255}));
    std::shared_ptr<Texture> button = renderer->createTexture(solid(240, 240, {250, 160, 40, 255}));
    std::shared_ptr<Texture> spinner = renderer->createTexture(solid(90, 90, {255, 255, 255, 200}));
};

void BM_MenuFrame(benchmark::State& state) {
    Canvas canvas;
    Vec2 q[4];
    float angle = 0.0f;
    for (auto _ : state) {
        canvas.renderer->beginFrame({0, 0, 0, 255});
        // 800 x 1.6 is 1280 and 480 x 1.5 is 720, so the background centred at (640, 360) spans 0
        // to 1280 and 0 to 720.
        corners(q, 640, 360, 800, 480, 1.6f, 1.5f, 0);
        canvas.renderer->drawQuad(*canvas.background, {0, 0, 800, 480}, q, {255, 255, 255, 255});
        for (int i = 0; i < 7; ++i) {
            // Each button is 144 wide on a step of 160, which leaves gaps of 16. Its height on the
            // canvas cycles through 300, 340 and 380.
            corners(q, 150.0f + 160.0f * i, 300.0f + 40.0f * (i % 3), 240, 240, 0.6f, 0.6f, 0);
            canvas.renderer->drawQuad(*canvas.button, {0, 0, 240, 240}, q, {255, 255, 255, 255});
        }
        // The angle carries over from frame to frame, so each frame draws the spinner at a new
        // angle; a full turn takes 120 frames.
        corners(q, 640, 216, 90, 90, 1, 1, angle += 3.0f);
        canvas.renderer->drawQuad(*canvas.spinner, {0, 0, 90, 90}, q, {255, 255, 255, 255});
        canvas.renderer->present();
    }
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

// One quad of each kind the renderer tells apart: upright 1:1, stretched, turned, skewed.
void BM_Quad(benchmark::State& state) {
    Canvas canvas;
    Vec2 q[4];
    switch (state.range(0)) {
        case 0:
            corners(q, 640, 360, 240, 240, 1, 1, 0);
            break;
        case 1:
            corners(q, 640, 360, 240, 240, 2.5f, 1.5f, 0);
            break;
        case 2:
            corners(q, 640, 360, 240, 240, 1, 1, 30);
            break;
        default:
            corners(q, 640, 360, 240, 240, 1, 1, 0);
            // Only the two top corners move, from 520 and 760 to 600 and 840, so the sides lean
            // and no scaling or turning could give this shape.
            q[2].x += 80, q[3].x += 80;  // a parallelogram
            break;
    }
    const char* names[] = {"upright", "stretched", "turned", "skewed"};
    // The argument is also the index into names, so the range in DenseRange, the cases above and
    // this array must be kept in step.
    state.SetLabel(names[state.range(0)]);
    // The canvas is cleared once, outside the timed loop, so the times hold just the quad and its
    // present. Each quad is blended over the ones before it.
    canvas.renderer->beginFrame({0, 0, 0, 255});
    for (auto _ : state) {
        canvas.renderer->drawQuad(*canvas.button, {0, 0, 240, 240}, q, {255, 255, 255, 255});
        canvas.renderer->present();  // flushes the software renderer's queue
    }
}
BENCHMARK(BM_Quad)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_ReadCanvas(benchmark::State& state) {
    Canvas canvas;
    // Nothing is drawn between the reads, so each iteration reads the same cleared canvas.
    canvas.renderer->beginFrame({10, 20, 30, 255});
    Image out;
    for (auto _ : state) {
        canvas.renderer->readCanvas(out);
        benchmark::DoNotOptimize(out.rgba.data());
    }
}
BENCHMARK(BM_ReadCanvas)->Unit(benchmark::kMillisecond);

void BM_DecodeSplash(benchmark::State& state) {
    SdlImageDecoder decoder;
    // The file is read before the loop, which keeps disk time out of the decoding time.
    std::string bytes = readFile(std::string(PIANO_ASSETS_DIR) + "/splash.png");
    Image image;
    std::string error;
    for (auto _ : state) {
        if (!decoder.decode(bytes, image, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(image.rgba.data());
    }
    // Counts the compressed bytes of the file, so the reported throughput is not that of the
    // decoded pixels.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSplash)->Unit(benchmark::kMillisecond);

void BM_ReadSize(benchmark::State& state) {
    SdlImageDecoder decoder;
    std::string bytes = readFile(std::string(PIANO_ASSETS_DIR) + "/splash.png");
    int w = 0, h = 0;
    for (auto _ : state) benchmark::DoNotOptimize(decoder.readSize(bytes, w, h));
}
BENCHMARK(BM_ReadSize);

void BM_ChineseText(benchmark::State& state) {
    // The font renderer is built once, outside the loop, so its setup is not part of the measured
    // time.
    SdlFontRenderer fonts(SdlFontRenderer::findDefaultFont(PIANO_ASSETS_DIR));
    for (auto _ : state) {
        // The text holds a line break and mixes Chinese characters with digits, so both lines have
        // to be laid out and centred.
        Image image =
            fonts.render("", 32, "得分 85 分\n优秀！下一首已解锁", {255, 255, 255, 255}, TextAlign::Center);
        benchmark::DoNotOptimize(image.rgba.data());
    }
}
BENCHMARK(BM_ChineseText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
