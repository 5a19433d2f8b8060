// The score viewer: every page stretched over the page area whatever its picture, swipes that turn
// pages and stop at both ends, zero and one page, the keyboard under the pages, and the list
// button's press animation before the list.
#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/ui/button.h"
#include "engine/ui/image_box.h"
#include "engine/ui/paged_view.h"
#include "engine/ui/picture.h"
#include "engine/ui/slider.h"
#include "game/app/session.h"
#include "game/notation/game_puzi.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

// The viewer takes its input from the globals quputupian and zhangshu, so these tests fill them
// directly and need neither a server nor the list.
class ScoreViewer : public ::testing::Test {
protected:
    ScoreViewer() : harness(package.path()) {
        harness.director().setView(harness.director().createView("My Game"));
    }
    // Both globals outlive the fixture, so they are emptied for whichever test runs next.
    ~ScoreViewer() override {
        quputupian.clear();
        zhangshu = 0;
    }

    // Opens the viewer on package pictures of very different proportions as its pages.
    void open(int pages, std::vector<std::string> files = {"bg1.png", "cell.png", "back.png"}) {
        // The page count and the file list are set separately, so a test can make them disagree.
        // Both must be in place before createScene().
        quputupian.clear();
        for (const auto& file : files) quputupian.push_back(package.path() + "/" + file);
        zhangshu = pages;
        harness.director().runWithScene(GamePuzi::createScene());
        harness.frame();
        ASSERT_EQ(harness.sceneName(), "GamePuzi");
    }
    GamePuzi* viewer() { return harness.screen<GamePuzi>(); }
    void swipe(float dx) {
        // Starts in the middle of the page area, which spans y 310 to 615, so the pages get the
        // touch and not the keyboard below.
        harness.director().touchBegan(0, {640, 460});
        harness.frame();
        // Twenty small moves make a real drag: for dx -600 the finger goes 30 points a frame, from
        // x 640 to x 40.
        for (int i = 1; i <= 20; ++i) {
            harness.director().touchMoved(0, {640 + dx * float(i) / 20, 460});
            harness.frame();
        }
        harness.director().touchEnded(0, {640 + dx, 460});
        harness.frame();
        // Waits out the settling motion plus 0.05 s, so page() is read when the pages are at rest.
        harness.runUntil(harness.director().time() + engine::PagedView::kSettleSeconds + 0.05);
    }

    TestPackage package;
    Harness harness;
};

TEST_F(ScoreViewer, EveryPageFillsThePageAreaAndSwipesStopAtBothEnds) {
    open(3);
    engine::PagedView* pages = viewer()->pages();
    ASSERT_EQ(pages->pageCount(), 3u);
    struct Step {
        float dx;
        int page;
    };
    // A dx of 0 checks the first page without a swipe. The third -600 on page 2 and the last 600
    // on page 0 have nowhere to go and leave the page as it is.
    const Step steps[] = {{0, 0}, {-600, 1}, {-600, 2}, {-600, 2}, {600, 1}, {600, 0}, {600, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.dx) + " to page " + std::to_string(step.page));
        if (step.dx != 0) swipe(step.dx);
        EXPECT_EQ(pages->page(), step.page);
        auto page = pages->pageAt(std::size_t(step.page));
        // Page and picture box carry the same tag, the first page's tag plus the index, so page 2
        // has kFirstPageTag + 2.
        EXPECT_EQ(page->tag(), GamePuzi::kFirstPageTag + step.page);
        auto* box = dynamic_cast<engine::ImageBox*>(page->children().at(0).get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->tag(), GamePuzi::kFirstPageTag + step.page);
        EXPECT_EQ(box->file(), quputupian[std::size_t(step.page)]);
        ASSERT_NE(box->picture(), nullptr);
        // The box is 1280 x 305 for all three pictures, though they measure 1280x720, 1200x54 and
        // 80x80: proportions are not kept.
        engine::Rect area = box->canvasBox();
        EXPECT_FLOAT_EQ(area.x0, 0);
        EXPECT_FLOAT_EQ(area.y0, 310);
        EXPECT_FLOAT_EQ(area.x1, 1280);
        EXPECT_FLOAT_EQ(area.y1, 615);
        std::string dump = harness.director().dumpTree();
        EXPECT_NE(dump.find("\"kind\": \"PagedView\""), std::string::npos);
        EXPECT_NE(dump.find("\"page\": " + std::to_string(step.page)), std::string::npos);
    }
}

TEST_F(ScoreViewer, ZeroOrOnePageAndAShortListShowWhatThereIs) {
    struct Case {
        int zhangshu;
        std::vector<std::string> files;
        std::size_t pages;
    };
    // The smaller of count and list length decides: three pages with one file show one, and a
    // count of -2 shows none.
    const Case cases[] = {{0, {}, 0}, {1, {"bg1.png"}, 1}, {3, {"bg1.png"}, 1}, {-2, {"bg1.png"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zhangshu);
        open(c.zhangshu, c.files);
        EXPECT_EQ(viewer()->pages()->pageCount(), c.pages);
        swipe(-600);
        EXPECT_EQ(viewer()->pages()->page(), 0);
        // The keyboard under the pages works as usual: the step-forward arrow at the start.
        harness.tap(640 + 400, 720 / 4 + 90);
        // The expected place is -2688, one step of 128 further than -2560, and the slider has to
        // follow the strip.
        EXPECT_FLOAT_EQ(viewer()->strip()->position().x, -2560 - 128);
        EXPECT_EQ(viewer()->slider()->percent(), 52);
        // An empty scene takes the viewer's place, so the next case starts from a newly built one.
        harness.director().replaceScene(engine::Scene::create());
        harness.frame();
    }
}

TEST_F(ScoreViewer, TheListButtonShrinksAndGrowsBackThenTheListIsShown) {
    open(1);
    auto list = viewer()->childByTag(GamePuzi::kListButtonTag);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->z(), 1);
    harness.tap(1180, 665);  // released at start + 2 frames
    // Read after the tap's last frame, so the finger went up one frame earlier than this time.
    double released = harness.director().time();
    harness.runUntil(released + 0.1);
    // The low point of the animation; the tolerance of 0.02 allows for the frame grid.
    EXPECT_NEAR(list->scaleX(), 0.7f, 0.02f);
    EXPECT_EQ(harness.sceneName(), "GamePuzi");
    // At 0.17 s the button is growing again but the viewer is still up, so the scene changes only
    // after the animation and not at its turning point.
    harness.runUntil(released + 0.17);
    EXPECT_GT(list->scaleX(), 0.85f);
    EXPECT_EQ(harness.sceneName(), "GamePuzi");
    harness.runUntil(released + 0.25);
    EXPECT_EQ(harness.sceneName(), "SelectPuzi");
}

}  // namespace
