// The window's canvas as the player sees it, on SDL's offscreen video driver (a window in memory,
// drawn by SDL's software renderer): a window of the canvas's proportions shows it edge to edge
// under either fit policy, the same pixels; a window of other proportions shows it whole under
// "show all", with black bars beside it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.h"

namespace {

using engine::Color;
using engine::FitPolicy;

const Color kWhite{255, 255, 255, 255};

class WindowPresent : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video: " << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // The window's pixels (0xRRGGBB, rows from the top) after one white frame under `policy`.
    std::vector<Uint32> shown(int width, int height, FitPolicy policy) {
        SDL_Window* window = SDL_CreateWindow("present", 0, 0, width, height, 0);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        if (!window) return {};
        std::vector<Uint32> pixels;
        {
            std::string error;
            std::unique_ptr<engine::SdlRenderer> renderer =
                engine::SdlRenderer::createForWindow(window, false, error);
            EXPECT_TRUE(renderer) << error;
            if (renderer) {
                renderer->setFitPolicy(policy);
                renderer->beginFrame(kWhite);
                renderer->present();
                SDL_Surface* surface = SDL_GetWindowSurface(window);
                EXPECT_NE(surface, nullptr);
                if (surface) {
                    SDL_Surface* plain = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
                    for (int y = 0; y < plain->h; ++y) {
                        const auto* row = reinterpret_cast<const Uint32*>(
                            static_cast<const Uint8*>(plain->pixels) + y * plain->pitch);
                        for (int x = 0; x < plain->w; ++x) pixels.push_back(row[x] & 0xffffff);
                    }
                    SDL_FreeSurface(plain);
                }
            }
        }
        SDL_DestroyWindow(window);
        return pixels;
    }
};

TEST_F(WindowPresent, ASixteenByNineWindowShowsTheCanvasEdgeToEdgeUnderEitherPolicy) {
    std::vector<Uint32> showAll = shown(1152, 648, FitPolicy::ShowAll);
    ASSERT_EQ(showAll.size(), 1152u * 648u);
    EXPECT_EQ(showAll, shown(1152, 648, FitPolicy::ExactFit));
    EXPECT_EQ(showAll.front(), 0xffffffu);
    EXPECT_EQ(showAll.back(), 0xffffffu);
}

TEST_F(WindowPresent, AWindowOfOtherProportionsShowsTheWholeCanvasBetweenBlackBars) {
    struct Case {
        const char* what;
        int width, height;
        int x0, y0, x1, y1;  // where the canvas shows, window pixels from the top left
    } cases[] = {
        {"taller: bars above and below", 960, 800, 0, 130, 960, 670},
        {"wider: bars left and right", 1600, 720, 160, 0, 1440, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Uint32> pixels = shown(c.width, c.height, FitPolicy::ShowAll);
        ASSERT_EQ(pixels.size(), std::size_t(c.width) * std::size_t(c.height));
        auto pixel = [&](int x, int y) {
            return pixels[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
        };
        int white = 0, lit = 0;  // canvas pixels that are white, bar pixels that are not black
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1)
                    white += pixel(x, y) == 0xffffffu;
                else
                    lit += pixel(x, y) != 0u;
            }
        EXPECT_EQ(lit, 0);
        EXPECT_EQ(white, (c.x1 - c.x0) * (c.y1 - c.y0));
    }
}

}  // namespace
