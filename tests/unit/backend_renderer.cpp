// The SDL renderer on its headless (software) canvas: where quads land (y flipped, rotated,
// mirrored, skewed), source rectangles, tint and blending, and textures outliving the renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_renderer.h"

namespace {

using engine::Color;
using engine::Image;
using engine::Vec2;

const Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
const Color kBlack{0, 0, 0, 255};

// 20 x 20 pixels: top-left red, top-right green, bottom-left blue, bottom-right white.
Image quadrants() {
    Image image;
    image.width = image.height = 20;
    image.rgba.resize(20 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            Color c = y < 10 ? (x < 10 ? kRed : kGreen) : (x < 10 ? kBlue : kWhite);
            std::uint8_t* p = &image.rgba[(y * 20 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return image;
}

// The canvas pixel under canvas point (x, y) (origin bottom-left).
Color at(const Image& canvas, float x, float y) {
    int px = static_cast<int>(x), py = engine::kCanvasHeight - 1 - static_cast<int>(y);
    const std::uint8_t* p = &canvas.rgba[(py * canvas.width + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(Color actual, Color expected, int tolerance = 6) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ","
               << int(actual.a) << ") want (" << int(expected.r) << "," << int(expected.g) << ","
               << int(expected.b) << "," << int(expected.a) << ")";
    return ::testing::AssertionSuccess();
}

class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = engine::SdlRenderer::createSoftware(error);
        ASSERT_TRUE(renderer) << error;
        texture = renderer->createTexture(quadrants());
        ASSERT_TRUE(texture);
    }
    Image draw(const Vec2 corners[4], engine::Rect source = {0, 0, 20, 20}, Color tint = kWhite) {
        renderer->beginFrame(kBlack);
        renderer->drawQuad(*texture, source, corners, tint);
        Image canvas;
        EXPECT_TRUE(renderer->readCanvas(canvas));
        renderer->present();
        return canvas;
    }

    std::string error;
    std::unique_ptr<engine::SdlRenderer> renderer;
    std::shared_ptr<engine::Texture> texture;
};

TEST_F(SdlRendererTest, CanvasIsDesignSizedAndCleared) {
    renderer->beginFrame({10, 20, 30, 255});
    Image canvas;
    ASSERT_TRUE(renderer->readCanvas(canvas));
    EXPECT_EQ(canvas.width, 1280);
    EXPECT_EQ(canvas.height, 720);
    ASSERT_EQ(canvas.rgba.size(), 1280u * 720u * 4u);
    EXPECT_TRUE(near(at(canvas, 0, 0), {10, 20, 30, 255}, 0));
    EXPECT_TRUE(near(at(canvas, 1279, 719), {10, 20, 30, 255}, 0));
    EXPECT_EQ(renderer->driverName(), "software");
}

// Each case draws the quadrant picture on a 40 x 40 quad around (120, 120) and samples the
// middle of each quadrant of the picture: where top-left (red) etc. must land on the canvas.
TEST_F(SdlRendererTest, QuadsLandWhereTheirCornersSay) {
    struct Case {
        const char* name;
        Vec2 corners[4];  // bottom-left, bottom-right, top-right, top-left of the picture
        Vec2 red, green, blue, white;
    };
    const Case cases[] = {
        {"upright (canvas y grows upwards)",
         {{100, 100}, {140, 100}, {140, 140}, {100, 140}},
         {110, 130},
         {130, 130},
         {110, 110},
         {130, 110}},
        {"rotated 90 degrees anticlockwise",
         {{140, 100}, {140, 140}, {100, 140}, {100, 100}},
         {110, 110},
         {110, 130},
         {130, 110},
         {130, 130}},
        {"rotated 180 degrees",
         {{140, 140}, {100, 140}, {100, 100}, {140, 100}},
         {130, 110},
         {110, 110},
         {130, 130},
         {110, 130}},
        {"mirrored left to right",
         {{140, 100}, {100, 100}, {100, 140}, {140, 140}},
         {130, 130},
         {110, 130},
         {130, 110},
         {110, 110}},
        {"scaled 3 x 1",
         {{60, 100}, {180, 100}, {180, 140}, {60, 140}},
         {90, 130},
         {150, 130},
         {90, 110},
         {150, 110}},
        {"skewed (a rotated child of a stretched parent)",
         {{100, 100}, {140, 100}, {160, 140}, {120, 140}},
         {125, 130},
         {145, 130},
         {115, 110},
         {135, 110}},
    };
    for (const Case& c : cases) {
        Image canvas = draw(c.corners);
        EXPECT_TRUE(near(at(canvas, c.red.x, c.red.y), kRed)) << c.name << " red";
        EXPECT_TRUE(near(at(canvas, c.green.x, c.green.y), kGreen)) << c.name << " green";
        EXPECT_TRUE(near(at(canvas, c.blue.x, c.blue.y), kBlue)) << c.name << " blue";
        EXPECT_TRUE(near(at(canvas, c.white.x, c.white.y), kWhite)) << c.name << " white";
        EXPECT_TRUE(near(at(canvas, 95, 95), kBlack)) << c.name << " outside";
        EXPECT_TRUE(near(at(canvas, 120, 150), kBlack)) << c.name << " above";
    }
}

TEST_F(SdlRendererTest, RotationByAnAngleKeepsThePictureInItsQuad) {
    // 30 degrees anticlockwise around (400, 300): the red corner turns towards the upper left.
    const float c = 0.8660254f, s = 0.5f;
    auto turn = [&](float x, float y) { return Vec2{400 + x * c - y * s, 300 + x * s + y * c}; };
    Vec2 corners[4] = {turn(-40, -40), turn(40, -40), turn(40, 40), turn(-40, 40)};
    Image canvas = draw(corners);
    Vec2 red = turn(-20, 20), white = turn(20, -20);
    EXPECT_TRUE(near(at(canvas, red.x, red.y), kRed));
    EXPECT_TRUE(near(at(canvas, white.x, white.y), kWhite));
    Vec2 beyondCorner = turn(-38, 45);  // just outside the turned top edge
    EXPECT_TRUE(near(at(canvas, beyondCorner.x, beyondCorner.y), kBlack));
}

TEST_F(SdlRendererTest, SourceRectangleTintAndBlending) {
    Vec2 corners[4] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    // The right half of the picture (green over white) fills the whole quad.
    Image half = draw(corners, {10, 0, 20, 20});
    EXPECT_TRUE(near(at(half, 105, 135), kGreen));
    EXPECT_TRUE(near(at(half, 135, 105), kWhite));

    // A red tint at half alpha over black: white becomes half-bright red, green disappears.
    Image tinted = draw(corners, {0, 0, 20, 20}, {255, 0, 0, 128});
    EXPECT_TRUE(near(at(tinted, 130, 110), {128, 0, 0, 255}));
    EXPECT_TRUE(near(at(tinted, 130, 130), {0, 0, 0, 255}));

    // An empty source rectangle draws nothing.
    Image nothing = draw(corners, {5, 5, 5, 15});
    EXPECT_TRUE(near(at(nothing, 120, 120), kBlack, 0));
}

TEST_F(SdlRendererTest, TexturesMayOutliveTheirRenderer) {
    auto other = engine::SdlRenderer::createSoftware(error);
    ASSERT_TRUE(other);
    auto foreign = other->createTexture(quadrants());
    ASSERT_TRUE(foreign);
    other.reset();  // the texture is released with its renderer; dropping it later must be safe
    Vec2 corners[4] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    renderer->beginFrame(kBlack);
    renderer->drawQuad(*foreign, {0, 0, 20, 20}, corners, kWhite);  // ignored: not this renderer's
    Image canvas;
    ASSERT_TRUE(renderer->readCanvas(canvas));
    EXPECT_TRUE(near(at(canvas, 110, 130), kBlack, 0));
    foreign.reset();
}

TEST_F(SdlRendererTest, AFrameThatRepeatsTheCanvasIsNotDrawnAndAnyChangeIs) {
    const Vec2 corners[4] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    const Vec2 moved[4] = {{101, 100}, {141, 100}, {141, 140}, {101, 140}};
    auto second = renderer->createTexture(quadrants());
    struct Frame {
        Color clear;
        const engine::Texture* texture;
        const Vec2* corners;
        engine::Rect source;
        Color tint;
        bool clipped;
    };
    const Frame base{kBlack, texture.get(), corners, {0, 0, 20, 20}, kWhite, false};
    struct Case {
        const char* name;
        Frame frame;
    } changes[] = {
        {"clear colour", {kBlue, texture.get(), corners, {0, 0, 20, 20}, kWhite, false}},
        {"another texture of the same picture",
         {kBlack, second.get(), corners, {0, 0, 20, 20}, kWhite, false}},
        {"a corner", {kBlack, texture.get(), moved, {0, 0, 20, 20}, kWhite, false}},
        {"source", {kBlack, texture.get(), corners, {0, 0, 10, 20}, kWhite, false}},
        {"tint", {kBlack, texture.get(), corners, {0, 0, 20, 20}, {255, 255, 255, 254}, false}},
        {"clip", {kBlack, texture.get(), corners, {0, 0, 20, 20}, kWhite, true}},
    };
    auto run = [&](const Frame& f) {
        renderer->beginFrame(f.clear);
        if (f.clipped) renderer->pushClip({0, 0, 120, 720});
        renderer->drawQuad(*f.texture, f.source, f.corners, f.tint);
        if (f.clipped) renderer->popClip();
        renderer->present();
        Image canvas;
        EXPECT_TRUE(renderer->readCanvas(canvas));
        return canvas;
    };
    const Image expected = run(base);
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        std::uint64_t before = renderer->canvasDraws();
        Image again = run(base);  // the same frame: the canvas is kept as it is
        EXPECT_EQ(renderer->canvasDraws(), before);
        EXPECT_TRUE(again.rgba == expected.rgba);
        Image changed = run(c.frame);
        EXPECT_EQ(renderer->canvasDraws(), before + 1);
        // A new texture of the same picture is drawn anew, to the same pixels.
        EXPECT_EQ(changed.rgba == expected.rgba, c.frame.texture != texture.get());
        EXPECT_TRUE(run(base).rgba == expected.rgba);
    }
    // A texture the frame drew may be dropped before the frame is shown: the frame keeps it.
    auto passing = renderer->createTexture(quadrants());
    renderer->beginFrame(kBlack);
    renderer->drawQuad(*passing, {0, 0, 20, 20}, moved, kWhite);
    passing.reset();
    Image canvas;
    ASSERT_TRUE(renderer->readCanvas(canvas));
    EXPECT_TRUE(near(at(canvas, 105, 135), kRed));
}

TEST_F(SdlRendererTest, OpaquePicturesCoverWithoutBlendingToTheSamePixels) {
    // A stretched opaque picture over a coloured canvas, against the same picture with one pixel
    // barely translucent (so it is blended): alike everywhere but next to that pixel.
    Image opaque = quadrants(), blended = quadrants();
    blended.rgba[(19 * 20 + 19) * 4 + 3] = 254;
    auto cover = renderer->createTexture(opaque), blend = renderer->createTexture(blended);
    const Vec2 corners[4] = {{100, 100}, {357, 100}, {357, 291}, {100, 291}};
    auto drawOver = [&](const engine::Texture& t, Color tint) {
        renderer->beginFrame({30, 60, 90, 255});
        renderer->drawQuad(t, {0, 0, 20, 20}, corners, tint);
        Image canvas;
        EXPECT_TRUE(renderer->readCanvas(canvas));
        return canvas;
    };
    Image a = drawOver(*cover, kWhite), b = drawOver(*blend, kWhite);
    int differing = 0;
    for (float y = 100.5f; y < 291; y += 1.0f)
        for (float x = 100.5f; x < 357; x += 1.0f)
            if (x < 330 || y > 125) differing += !(at(a, x, y) == at(b, x, y));
    EXPECT_EQ(differing, 0);
    // Tinted translucent, an opaque picture still shows the canvas through it.
    Image faded = drawOver(*cover, {255, 255, 255, 128});
    EXPECT_TRUE(near(at(faded, 110, 280), {143, 30, 45, 255}));
}

TEST_F(SdlRendererTest, RefusesMalformedPictures) {
    Image bad;
    bad.width = 4;
    bad.height = 4;
    bad.rgba.resize(10);
    EXPECT_FALSE(renderer->createTexture(bad));
    EXPECT_FALSE(renderer->createTexture(Image{}));
}

// Clips nest by intersection and hold for copies, turned copies and skewed geometry alike; an
// empty clip draws nothing; popping the last one opens the whole canvas again.
TEST_F(SdlRendererTest, ClipsLimitEveryKindOfQuad) {
    struct Case {
        const char* name;
        Vec2 corners[4];
    };
    const Case cases[] = {
        {"upright copy", {{0, 0}, {1280, 0}, {1280, 720}, {0, 720}}},
        {"turned copy", {{1280, 0}, {1280, 720}, {0, 720}, {0, 0}}},
        {"skewed geometry", {{-400, 0}, {1280, 0}, {1680, 720}, {0, 720}}},
    };
    auto lit = [](Color c) { return c.r + c.g + c.b > 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->beginFrame(kBlack);
        renderer->pushClip({100, 100, 300, 300});
        renderer->pushClip({200, 0, 1280, 720});
        renderer->drawQuad(*texture, {0, 0, 20, 20}, c.corners, kWhite);
        Image canvas;
        ASSERT_TRUE(renderer->readCanvas(canvas));
        EXPECT_TRUE(lit(at(canvas, 250, 200)));
        EXPECT_TRUE(lit(at(canvas, 200.5f, 100.5f)));
        EXPECT_TRUE(lit(at(canvas, 299.5f, 299.5f)));
        for (Vec2 outside : {Vec2{199.5f, 200}, Vec2{300.5f, 200}, Vec2{250, 99.5f}, Vec2{250, 300.5f},
                             Vec2{50, 50}, Vec2{700, 600}})
            EXPECT_FALSE(lit(at(canvas, outside.x, outside.y))) << outside.x << "," << outside.y;

        renderer->pushClip({400, 400, 500, 500});  // outside the others: nothing is left
        EXPECT_EQ(renderer->currentClip()->width(), 0.0f);
        renderer->beginFrame(kBlack);
        renderer->drawQuad(*texture, {0, 0, 20, 20}, c.corners, kWhite);
        ASSERT_TRUE(renderer->readCanvas(canvas));
        EXPECT_FALSE(lit(at(canvas, 450, 450)));
        EXPECT_FALSE(lit(at(canvas, 250, 200)));

        for (int i = 0; i < 3; ++i) renderer->popClip();
        EXPECT_FALSE(renderer->currentClip());
        renderer->drawQuad(*texture, {0, 0, 20, 20}, c.corners, kWhite);
        ASSERT_TRUE(renderer->readCanvas(canvas));
        EXPECT_TRUE(lit(at(canvas, 50, 50)) || lit(at(canvas, 700, 600)));
        EXPECT_TRUE(lit(at(canvas, 640, 360)));
        renderer->present();
    }
}

TEST_F(SdlRendererTest, RepeatedScaledCopiesGiveTheirFirstDrawsPixels) {
    // Half-transparent pixels show whether blending still happens; an opaque picture is copied.
    Image soft = quadrants();
    for (std::size_t i = 3; i < soft.rgba.size(); i += 4) soft.rgba[i] = std::uint8_t(40 + i % 200);
    auto softTexture = renderer->createTexture(soft);
    ASSERT_TRUE(softTexture);
    struct Case {
        const char* what;
        engine::Texture* picture;
        Vec2 at;  // lower-left corner; the quad is 57.5 x 23.4 points
        Color tint;
    } cases[] = {
        {"opaque, inside the canvas", texture.get(), {100.25f, 100.5f}, kWhite},
        {"translucent, inside", softTexture.get(), {300.5f, 200.25f}, kWhite},
        {"translucent, over the left edge", softTexture.get(), {-20.5f, 400}, kWhite},
        {"opaque, tinted half transparent", texture.get(), {600, 300}, {255, 128, 0, 128}},
    };
    for (const Case& c : cases) {
        Vec2 corners[4] = {
            c.at, {c.at.x + 57.5f, c.at.y}, {c.at.x + 57.5f, c.at.y + 23.4f}, {c.at.x, c.at.y + 23.4f}};
        auto frame = [&] {
            renderer->beginFrame({30, 60, 90, 255});
            renderer->drawQuad(*c.picture, {0, 0, 20, 20}, corners, c.tint);
            Image canvas;
            EXPECT_TRUE(renderer->readCanvas(canvas));
            renderer->present();
            return canvas;
        };
        Image first = frame();
        for (int again = 0; again < 3; ++again)
            EXPECT_TRUE(frame().rgba == first.rgba) << c.what << " " << again;
    }
    // A scaled opaque picture still covers what lies under it exactly as a blend would.
    Vec2 corners[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    for (int again = 0; again < 3; ++again) {
        Image canvas = draw(corners);
        EXPECT_TRUE(near(at(canvas, 15, 45), kRed, 0));
        EXPECT_TRUE(near(at(canvas, 45, 15), kWhite, 0));
        EXPECT_TRUE(near(at(canvas, 60, 60), kBlack, 0));
    }
}

TEST_F(SdlRendererTest, AnOpaqueBandIsCopiedWithTheSamePixelsAsABlend) {
    // 20 x 60: rows 0-9 clear, 10-49 opaque stripes, 50-59 half-transparent blue.
    auto banded = [](bool breakBand) {
        Image image;
        image.width = 20;
        image.height = 60;
        image.rgba.resize(20 * 60 * 4);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 20; ++x) {
                std::uint8_t* p = &image.rgba[(y * 20 + x) * 4];
                Color c = y < 10   ? Color{200, 200, 200, 0}
                          : y < 50 ? (y % 2 ? kRed : Color{0, 255, 0, 255})
                                   : Color{0, 0, 255, 128};
                // The reference picture is the same but for a pixel per row that is not quite opaque.
                if (breakBand && x == 0 && y >= 10 && y < 50) c.a = 254;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        return image;
    };
    auto split = renderer->createTexture(banded(false)), whole = renderer->createTexture(banded(true));
    ASSERT_TRUE(split && whole);
    for (Vec2 place : {Vec2{100, 100}, Vec2{300.5f, 200.75f}, Vec2{500.25f, -20.5f}, Vec2{700, 690.5f}}) {
        Vec2 corners[4] = {
            place, {place.x + 20, place.y}, {place.x + 20, place.y + 60}, {place.x, place.y + 60}};
        auto frame = [&](engine::Texture& picture) {
            renderer->beginFrame({30, 60, 90, 255});
            renderer->drawQuad(picture, {0, 0, 20, 60}, corners, kWhite);
            Image canvas;
            EXPECT_TRUE(renderer->readCanvas(canvas));
            renderer->present();
            return canvas;
        };
        Image a = frame(*split), b = frame(*whole);
        int differing = 0;
        for (int y = 0; y < engine::kCanvasHeight; ++y)
            for (int x = 0; x < engine::kCanvasWidth; ++x) {
                std::size_t i = (std::size_t(y) * engine::kCanvasWidth + std::size_t(x)) * 4;
                if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) ++differing;
            }
        // Only the 40 pixels of the reference's one not-quite-opaque column may differ.
        EXPECT_LE(differing, 40) << place.x << "," << place.y;
        if (place.y < 0 || place.y + 60 > engine::kCanvasHeight) continue;
        Color middle = at(a, place.x + 10, place.y + 30.5f);
        EXPECT_TRUE(near(middle, kRed, 0) || near(middle, kGreen, 0)) << place.x << "," << place.y;
    }
}

}  // namespace
