// The paged view (swipes past a third or flicks turn one page, no turn past either end, the eased
// settle, the mouse wheel's page turns, the page in the tree dump) and the image box (stretched when size
// adaptation is off, uncached pictures read afresh from disk).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/work_tracker.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"
#include "engine/ui/image_box.h"
#include "engine/ui/paged_view.h"
#include "engine_test_fakes.h"

using namespace engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

struct PagedViewTest : ::testing::Test {
    enginetest::Stage stage;
    std::shared_ptr<PagedView> view = PagedView::create({1280, 305});
    std::vector<int> turns;

    // A view of `pages` blank pages of the view's size, at the viewer's place (anchor (0, 0) at (0, 310)).
    void build(int pages) {
        view->setAnchorPoint({0, 0});
        view->setPosition(0, 310);
        for (int i = 0; i < pages; ++i) {
            auto page = Node::create();
            page->setContentSize({1280, 305});
            page->setTag(10001 + i);
            view->addPage(page);
        }
        view->setPageTurnHandler([this](PagedView&, int page) { turns.push_back(page); });
        stage.scene->addChild(view);
    }
    void frame() { stage.director.frame(kStep); }
    // A finger down at x, moved by `dx` in `moves` equal steps (one frame each), then lifted.
    void swipe(float x, float dx, int moves) {
        stage.director.touchBegan(0, {x, 460});
        frame();
        for (int i = 1; i <= moves; ++i) {
            stage.director.touchMoved(0, {x + dx * float(i) / float(moves), 460});
            frame();
        }
        stage.director.touchEnded(0, {x + dx, 460});
        frame();
    }
    void settle() {
        for (int i = 0; i < 30; ++i) frame();
    }
};

TEST_F(PagedViewTest, SwipesTurnOnePageAndStopAtBothEnds) {
    struct Case {
        const char* what;
        int pages, from;
        float dx;
        int moves;  // frames the finger takes
        int expected;
    };
    const Case cases[] = {
        {"short slow drag stays", 3, 0, -400, 30, 0},
        {"past a third turns to the next", 3, 0, -430, 30, 1},
        {"past a third to the right turns back", 3, 1, 430, 30, 0},
        {"a long swipe still turns one page", 3, 0, -1200, 30, 1},
        {"quick flick turns", 3, 1, -90, 3, 2},
        {"slow short drag of the same length stays", 3, 1, -90, 60, 1},
        {"a tiny quick twitch stays", 3, 1, -15, 1, 1},
        {"no turn past the last page", 3, 2, -700, 10, 2},
        {"no turn before the first page", 3, 0, 700, 10, 0},
        {"a single page never turns", 1, 0, -700, 10, 0},
        {"no pages at all", 0, 0, -700, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->removeFromParent();
        view = PagedView::create({1280, 305});
        turns.clear();
        build(c.pages);
        view->scrollToPage(c.from);
        turns.clear();
        swipe(900, c.dx, c.moves);
        EXPECT_EQ(view->page(), c.expected);
        settle();
        EXPECT_FALSE(view->isSettling());
        EXPECT_FLOAT_EQ(view->scrollOffset(), -1280.0f * float(c.expected));
        if (c.pages > 0) {
            // The page in view lies exactly over the view.
            Rect box = view->pageAt(std::size_t(c.expected))->canvasBox();
            EXPECT_FLOAT_EQ(box.x0, 0);
            EXPECT_FLOAT_EQ(box.y0, 310);
            EXPECT_FLOAT_EQ(box.x1, 1280);
            EXPECT_FLOAT_EQ(box.y1, 615);
        }
        EXPECT_EQ(turns, c.expected == c.from ? std::vector<int>{} : std::vector<int>{c.expected});
    }
}

TEST_F(PagedViewTest, EachWheelNotchTurnsOnePageWithinTheEnds) {
    struct Case {
        const char* what;
        int from;
        std::vector<float> notches;  // one wheel event a frame
        int expected;
    };
    const Case cases[] = {
        {"down: the next page", 0, {-1}, 1},
        {"up: the page before", 2, {1}, 1},
        {"two notches in a row: two pages", 0, {-1, -1}, 2},
        {"two notches in one event", 0, {-2}, 2},
        {"past the last page it stays", 2, {-1}, 2},
        {"before the first page it stays", 0, {3}, 0},
        {"touchpad halves add up to a page", 0, {-0.5f, -0.5f}, 1},
        {"a half alone turns nothing", 1, {-0.5f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->removeFromParent();
        view = PagedView::create({1280, 305});
        build(3);
        view->scrollToPage(c.from);
        for (float notch : c.notches) {
            stage.director.wheel({640, 460}, notch);
            frame();
        }
        EXPECT_EQ(view->page(), c.expected);
        settle();
        EXPECT_FLOAT_EQ(view->scrollOffset(), -1280.0f * float(c.expected));
    }
    // Under the pages (the score viewer's keyboard) the wheel turns nothing.
    const int before = view->page();
    stage.director.wheel({640, 200}, -1);
    frame();
    EXPECT_EQ(view->page(), before);
}

TEST_F(PagedViewTest, PagesFollowTheFingerAndGiveWayPastTheEnds) {
    build(2);
    stage.director.touchBegan(0, {600, 460});
    frame();
    stage.director.touchMoved(0, {500, 460});
    frame();
    EXPECT_FLOAT_EQ(view->scrollOffset(), -100);
    EXPECT_FLOAT_EQ(view->pageAt(1)->canvasBox().x0, 1180);
    // Right of the first page: a third of the way.
    stage.director.touchMoved(0, {900, 460});
    frame();
    EXPECT_FLOAT_EQ(view->scrollOffset(), 100);
    // A second finger does not take the pages over.
    stage.director.touchBegan(1, {300, 460});
    frame();
    stage.director.touchMoved(1, {0, 460});
    frame();
    EXPECT_FLOAT_EQ(view->scrollOffset(), 100);
    stage.director.touchEnded(1, {0, 460});
    stage.director.touchEnded(0, {900, 460});
    frame();
    EXPECT_EQ(view->page(), 0);
    settle();
    EXPECT_FLOAT_EQ(view->scrollOffset(), 0);
}

TEST_F(PagedViewTest, SettlesWithAnEaseOutInAQuarterSecond) {
    build(3);
    swipe(900, -500, 10);
    ASSERT_EQ(view->page(), 1);
    std::vector<float> offsets;
    double released = stage.director.time();
    while (view->isSettling()) {
        offsets.push_back(view->scrollOffset());
        frame();
        ASSERT_LT(stage.director.time(), released + 1.0);
    }
    EXPECT_NEAR(stage.director.time() - released, PagedView::kSettleSeconds, kStep + 1e-9);
    ASSERT_GE(offsets.size(), 10u);
    for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_LE(offsets[i], offsets[i - 1]);
    // Fast at first, slow at the end.
    EXPECT_GT(offsets[0] - offsets[1], offsets[offsets.size() - 2] - offsets.back());
    EXPECT_FLOAT_EQ(view->scrollOffset(), -1280);
    EXPECT_EQ(turns, std::vector<int>{1});
}

// A screen builds its view before the view hangs in a running scene: an animated turn asked for
// then eases over the settle time from the frame the view joins the scene, not all at once.
TEST_F(PagedViewTest, ATurnAskedForDuringTheBuildEasesOnceTheViewJoinsTheScene) {
    for (int i = 0; i < 60; ++i) frame();  // the engine clock is well past 0
    auto layer = Layer::create();
    layer->addChild(view);
    for (int i = 0; i < 2; ++i) view->addPage(Node::create());
    view->setPageTurnHandler([this](PagedView&, int page) { turns.push_back(page); });
    view->scrollToPage(1, true);
    EXPECT_TRUE(view->isSettling());
    stage.scene->addChild(layer);
    const double joined = stage.director.time();
    frame();
    EXPECT_TRUE(view->isSettling());
    EXPECT_LT(view->scrollOffset(), 0.0f);
    EXPECT_GT(view->scrollOffset(), -1280.0f);
    while (view->isSettling() && stage.director.time() < joined + 1.0) frame();
    EXPECT_NEAR(stage.director.time() - joined, PagedView::kSettleSeconds, kStep + 1e-9);
    EXPECT_FLOAT_EQ(view->scrollOffset(), -1280);
    EXPECT_EQ(turns, std::vector<int>{1});
}

TEST_F(PagedViewTest, TheTreeDumpNamesTheKindAndThePageInView) {
    build(3);
    view->scrollToPage(2);
    std::string dump = stage.director.dumpTree();
    EXPECT_NE(dump.find("\"kind\": \"PagedView\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"page\": 2"), std::string::npos) << dump;
    view->scrollToPage(7);  // clamped to the last page
    EXPECT_EQ(view->page(), 2);
}

struct ImageBoxTest : ::testing::Test, enginetest::PictureFolders {
    ImageBoxTest() : PictureFolders("engine_image_box_test") {}
    std::string writePage(const std::string& bytes) {
        std::string path = files->writablePath() + "page.png";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
};

TEST_F(ImageBoxTest, StretchesItsPictureToTheGivenSizeWhenAdaptationIsOff) {
    for (const char* picture : {"PIC 2560 610", "PIC 100 900", "PIC 7 3"}) {
        SCOPED_TRACE(picture);
        auto box = ImageBox::create(writePage(picture), ImageBox::Source::Uncached, *cache);
        ASSERT_NE(box->picture(), nullptr);
        box->setSizeAdaptation(false);
        box->setSize({1280, 305});
        box->setPosition(640, 152.5f);
        EXPECT_EQ(box->contentSize(), (Size{1280, 305}));

        enginetest::FakeRenderer renderer;
        box->draw(renderer, box->nodeToParent());
        ASSERT_EQ(renderer.draws.size(), 1u);
        const auto& call = renderer.draws[0];
        EXPECT_FLOAT_EQ(call.source.x1, float(box->picture()->width()));
        EXPECT_FLOAT_EQ(call.source.y1, float(box->picture()->height()));
        EXPECT_EQ(call.corners[0], (Vec2{0, 0}));
        EXPECT_EQ(call.corners[2], (Vec2{1280, 305}));
    }
}

TEST_F(ImageBoxTest, AdaptsToThePictureByDefaultAndStaysEmptyWhenItCannotLoad) {
    auto box = ImageBox::create(writePage("PIC 40 30"), ImageBox::Source::Uncached, *cache);
    EXPECT_EQ(box->contentSize(), (Size{40, 30}));
    EXPECT_EQ(box->dumpPicture(), files->writablePath() + "page.png");

    auto broken = ImageBox::create(writePage("not a picture"), ImageBox::Source::Uncached, *cache);
    EXPECT_EQ(broken->picture(), nullptr);
    broken->setSize({1280, 305});
    EXPECT_EQ(broken->contentSize(), (Size{1280, 305}));
    enginetest::FakeRenderer renderer;
    broken->draw(renderer, broken->nodeToParent());
    EXPECT_TRUE(renderer.draws.empty());
}

TEST_F(ImageBoxTest, UncachedPicturesAreReadAfreshCachedOnesAreKept) {
    std::string path = writePage("PIC 10 10");
    EXPECT_EQ(ImageBox::create(path, ImageBox::Source::Cached, *cache)->picture()->width(), 10);
    writePage("PIC 20 10");  // a newer download under the same name
    EXPECT_EQ(ImageBox::create(path, ImageBox::Source::Uncached, *cache)->picture()->width(), 20);
    EXPECT_EQ(ImageBox::create(path, ImageBox::Source::Cached, *cache)->picture()->width(), 10);
    EXPECT_EQ(cache->find(path)->width(), 10);  // the uncached read left the cache alone
}

}  // namespace
