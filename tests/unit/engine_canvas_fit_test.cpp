// The canvas on a window of any size: exact fit stretches it over the whole window; "show all"
// keeps its proportions with bars beside it, and a 16:9 window is covered whole either way. Window
// points map back to the canvas through the same place.
#include <gtest/gtest.h>

#include "engine/core/canvas.h"
#include "engine/core/canvas_fit.h"

namespace {

using engine::FitPolicy;
using engine::Rect;
using engine::Vec2;

// Each row pairs a window size with the area expected on it. For 960 x 600 the smaller of 960/1280
// and 600/720 is 0.75, so the canvas takes 960 x 540 and the 60 rows left over split into 30 above
// and 30 below: y runs from 30 to 570.
TEST(CanvasFit, WhereTheCanvasShowsOnAWindow) {
    struct Case {
        const char* what;
        FitPolicy policy;
        int width, height;
        // Edges in window pixels, not a position and size: {160, 0, 1440, 720} is 1280 wide.
        Rect shown;
    } cases[] = {
        {"16:9, the canvas's own size", FitPolicy::ShowAll, 1280, 720, {0, 0, 1280, 720}},
        {"16:9, smaller", FitPolicy::ShowAll, 1152, 648, {0, 0, 1152, 648}},
        {"16:9, a full-HD screen", FitPolicy::ShowAll, 1920, 1080, {0, 0, 1920, 1080}},
        {"a pixel off 16:9 is still filled", FitPolicy::ShowAll, 1000, 563, {0, 0, 1000, 563}},
        {"wider: bars left and right", FitPolicy::ShowAll, 1600, 720, {160, 0, 1440, 720}},
        {"taller: bars above and below", FitPolicy::ShowAll, 960, 600, {0, 30, 960, 570}},
        {"4:3", FitPolicy::ShowAll, 1024, 768, {0, 96, 1024, 672}},
        {"exact fit stretches", FitPolicy::ExactFit, 960, 600, {0, 0, 960, 600}},
        {"an empty window counts as one pixel", FitPolicy::ShowAll, 0, 0, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect shown = engine::canvasArea(c.policy, c.width, c.height, engine::kCanvasSize);
        // Equal to within float rounding, so the 1000 x 563 row fails if the height stays at the
        // proportional 562.5.
        EXPECT_FLOAT_EQ(shown.x0, c.shown.x0);
        EXPECT_FLOAT_EQ(shown.y0, c.shown.y0);
        EXPECT_FLOAT_EQ(shown.x1, c.shown.x1);
        EXPECT_FLOAT_EQ(shown.y1, c.shown.y1);
    }
}

TEST(CanvasFit, WindowPointsMapBackToTheCanvas) {
    struct Case {
        const char* what;
        FitPolicy policy;
        int width, height;
        // Window y grows downwards from the top, canvas y upwards from the bottom. With a 30 pixel
        // bar at scale 0.75, window y 176.25 gives (176.25 - 30) / 0.75 = 195 from the top, so 720
        // - 195 = 525. Points on a bar are not clamped: y 10 gives 746.6667, above the canvas.
        Vec2 window, canvas;
    } cases[] = {
        {"16:9: the top-left corner", FitPolicy::ShowAll, 1152, 648, {0, 0}, {0, 720}},
        {"16:9: the tutorial button", FitPolicy::ShowAll, 1152, 648, {472.5f, 175.5f}, {525, 525}},
        {"taller: the same button below the top bar",
         FitPolicy::ShowAll,
         960,
         600,
         {393.75f, 176.25f},
         {525, 525}},
        {"taller: the top bar lies above the canvas",
         FitPolicy::ShowAll,
         960,
         600,
         {480, 10},
         {640, 746.6667f}},
        {"wider: the left bar lies left of it", FitPolicy::ShowAll, 1600, 720, {80, 360}, {-80, 360}},
        {"exact fit: x and y apart", FitPolicy::ExactFit, 960, 600, {393.75f, 162.5f}, {525, 525}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 canvas = engine::surfaceToCanvas(c.window, c.policy, c.width, c.height, engine::kCanvasSize);
        // The tolerance leaves room for expected values written as rounded decimals, such as
        // 746.6667.
        EXPECT_NEAR(canvas.x, c.canvas.x, 1e-3);
        EXPECT_NEAR(canvas.y, c.canvas.y, 1e-3);
    }
}

}  // namespace
