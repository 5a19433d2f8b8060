// The scrollable table: rows laid out from the top, views reused for the right rows, reload from the
// top, drags, flicks and bounces, taps on rows versus drags, widgets in rows, clipping, and the
// mouse wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "engine/ui/table_view.h"
#include "engine_test_fakes.h"

using namespace engine;

namespace {

// Drives a table view through a director stepped by hand, in frames of 1/60 s, and compares its
// offset, row views and reported events with worked-out values. The fixture puts the table in a
// scene and gives it one Rows object as both data source and delegate. A test changes Rows, calls
// reloadData() so the table asks again, then sends touches or wheel steps in canvas points and
// runs frames. Events and the offset carry over between the cases of one test, so each loop sets
// its starting state itself.
constexpr double kDt = 1.0 / 60.0;
// The table's place on the canvas: lower-left (100, 50), 400 x 480 points.
constexpr float kLeft = 100, kBottom = 50, kWidth = 400, kHeight = 480;

std::shared_ptr<PictureData> solid(int w, int h, Color c) {
    Image image;
    image.width = w;
    image.height = h;
    // Four bytes per pixel; the casts come before the multiplication so the size is not computed
    // in int.
    image.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = c.r, image.rgba[i + 1] = c.g, image.rgba[i + 2] = c.b, image.rgba[i + 3] = c.a;
    }
    return PictureData::create("solid", std::move(image));
}

// Rows of `height` points; each row view carries a 40 x 40 button centred at (300, 70) in the row.
// A view's tag (and its button's) is the row it was last filled for.
struct Rows : TableDataSource, TableDelegate {
    int count = 20;
    float height = 80;
    // Counts views built from scratch, not refills, so a test can tell whether reuse works.
    int made = 0;
    std::shared_ptr<PictureData> fill;  // when set, every row view shows this picture
    std::vector<std::string> events;
    int scrolls = 0;

    int rowCount(TableView&) override { return count; }
    Size rowSize(TableView&, int) override { return {kWidth, height}; }
    std::shared_ptr<Node> rowView(TableView& table, int row) override {
        // Null means there is nothing to reuse, and only then is a view built. The button is set
        // up once here and stays with the view through later refills.
        std::shared_ptr<Node> view = table.reusableRowView();
        if (!view) {
            view = Node::create();
            ++made;
            auto button = std::make_shared<Button>();
            button->setContentSize({40, 40});
            button->setPosition(300, 70);
            button->setName("button");
            // Reads the tag when clicked instead of capturing the row, because the view may since
            // have been refilled for another row. It holds a plain pointer to this object, which
            // must live as long as a button can be clicked.
            button->setClickHandler(
                [this](Button& b) { events.push_back("click " + std::to_string(b.tag())); });
            view->addChild(button);
        }
        // Looked up by name because a reused view may already carry the picture; without the check
        // each refill would add another.
        if (fill && !view->childByName("fill")) {
            auto picture = Picture::create(fill);
            picture->setAnchorPoint({0, 0});
            picture->setName("fill");
            view->addChild(picture, -1);
        }
        // Runs for new and reused views alike; a stale tag would make clicks and the placement
        // checks report the view's former row.
        view->setTag(row);
        view->childByName("button")->setTag(row);
        return view;
    }
    // Shares one list with the button clicks, so a test sees which of the two took a touch and
    // that the other stayed silent.
    void rowTouched(TableView&, int row) override { events.push_back("row " + std::to_string(row)); }
    void scrolled(TableView&) override { ++scrolls; }
};

struct TableTest : ::testing::Test {
    enginetest::Stage stage;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table = TableView::create({kWidth, kHeight});

    // The source must be set before the reload, which asks it for the rows. With the defaults, six
    // rows of 80 fill the 480 points and the largest offset is 20 * 80 - 480 = 1120.
    void SetUp() override {
        table->setPosition(kLeft, kBottom);
        table->setDataSource(rows);
        table->setDelegate(rows);
        stage.scene->addChild(table);
        table->reloadData();
    }
    void frame() { stage.director.frame(kDt); }
    // Where row `row` must sit (table space, lower-left corner) at the table's offset.
    float expectedY(int row) const { return kHeight - (row + 1) * rows->height + table->contentOffset(); }
    // Every row in sight has a view filled for it, in its place.
    void expectRowsInPlace() {
        std::vector<int> shown = table->visibleRows();
        // Row views must be the table's only children, so a view left behind after its row went
        // out of sight fails here. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_EQ(shown.size(), table->children().size());
        for (int row : shown) {
            auto view = table->rowViewAt(row);
            ASSERT_TRUE(view);
            EXPECT_EQ(view->tag(), row);
            EXPECT_EQ(view->childByName("button")->tag(), row);
            EXPECT_EQ(view->parent(), table.get());
            EXPECT_NEAR(view->position().y, expectedY(row), 1e-3) << "row " << row;
        }
    }
    // A finger from `from` moving by `step` per frame for `frames` frames, then lifted.
    void drag(Vec2 from, Vec2 step, int frames, int stillFramesBeforeLift = 0) {
        stage.director.touchBegan(0, from);
        frame();
        Vec2 at = from;
        for (int i = 0; i < frames; ++i) {
            // One move per frame makes the finger's speed 60 times the step: a step of 20 is 1200
            // points per second.
            at = at + step;
            stage.director.touchMoved(0, at);
            frame();
        }
        // Time passes with the finger down but at rest, so a following lift should not count as a
        // flick.
        for (int i = 0; i < stillFramesBeforeLift; ++i) frame();
        stage.director.touchEnded(0, at);
        frame();
    }
    void tap(Vec2 at) { drag(at, {0, 0}, 0); }
    // Frames until the list rests (at most `seconds`); the offsets seen on the way.
    std::vector<float> settle(double seconds = 6.0) {
        std::vector<float> seen;
        // Stops at rest or at the time limit, so a caller that needs to know which must check
        // isMoving(). A table already at rest gives an empty list.
        for (int i = 0; i < int(seconds / kDt) && table->isMoving(); ++i) {
            frame();
            seen.push_back(table->contentOffset());
        }
        return seen;
    }
};

TEST_F(TableTest, RowsFillTheViewFromTheTop) {
    struct Case {
        const char* what;
        int count;
        float offset;
        std::vector<int> shown;
        float resultingOffset;
    };
    // At offset 40 row 0 is half out and row 6 half in, hence seven rows. 9999 is held to 1120,
    // where the first row is 1120 / 80 = 14. Three rows take 240 of 480 points, so the largest
    // offset is 0 and 200 becomes 0.
    const std::vector<Case> cases = {
        {"at the top", 20, 0, {0, 1, 2, 3, 4, 5}, 0},
        {"between rows", 20, 40, {0, 1, 2, 3, 4, 5, 6}, 40},
        {"past the end is the end", 20, 9999, {14, 15, 16, 17, 18, 19}, 1120},
        {"before the top is the top", 20, -30, {0, 1, 2, 3, 4, 5}, 0},
        {"fewer rows than fit stay at the top", 3, 200, {0, 1, 2}, 0},
        {"no rows", 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rows->count = c.count;
        // Must come before the offset is set, since the limit on the offset depends on the row
        // count.
        table->reloadData();
        table->setContentOffset(c.offset, false);
        EXPECT_EQ(table->visibleRows(), c.shown);
        EXPECT_FLOAT_EQ(table->contentOffset(), c.resultingOffset);
        expectRowsInPlace();
    }
    EXPECT_STREQ(table->kind(), "Table");
}

TEST_F(TableTest, ReusedViewsShowTheRightRow) {
    // Neither 37 nor 53 divides the row height, so rows stop at many different partial positions.
    // Going down and then up makes views come back in at both ends.
    for (float offset = 0; offset <= table->maxContentOffset(); offset += 37) {
        table->setContentOffset(offset, false);
        expectRowsInPlace();
    }
    for (float offset = table->maxContentOffset(); offset >= 0; offset -= 53) {
        table->setContentOffset(offset, false);
        expectRowsInPlace();
    }
    // At most seven rows show at once, so 8 leaves one spare; a new view for every row would make
    // at least 20.
    EXPECT_LE(rows->made, 8) << "views that left sight are used again";
}

TEST_F(TableTest, ReloadAsksAgainAndShowsTheTop) {
    table->setContentOffset(600, false);
    // Taken after the scroll above, so only calls caused by the reload can raise it.
    int scrolls = rows->scrolls;
    rows->count = 5;
    // Five rows of 100 make 500 points, 20 more than the table, so row 4 is cut off at the bottom
    // but still counts as visible.
    rows->height = 100;
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), 0);
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->visibleRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    expectRowsInPlace();
    EXPECT_GT(rows->scrolls, scrolls);
    // Rows never sizes its views, so this height has to come from the table applying rowSize().
    EXPECT_FLOAT_EQ(table->rowViewAt(0)->contentSize().height, 100);
}

TEST_F(TableTest, AnimatedOffsetEasesThere) {
    table->setContentOffset(500, true);
    EXPECT_EQ(table->contentOffset(), 0) << "nothing moves before the next frame";
    std::vector<float> seen = settle(1.0);
    // 0.3 s is 18 frames; the bounds leave some slack. A jump straight to the target would give
    // far fewer than 10.
    ASSERT_GE(seen.size(), 10u);
    EXPECT_LE(seen.size(), 20u) << "0.3 s at 60 frames per second";
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(table->contentOffset(), 500);
    expectRowsInPlace();
}

// Taps, short moves and drags on the rows, on a widget in a row and outside the rows.
TEST_F(TableTest, TapsOnRowsAndDragsTellApart) {
    struct Case {
        const char* what;
        int count;
        Vec2 from, step;
        int frames, still;
        std::vector<std::string> events;
        float offset;
    };
    const float rowMid = kBottom + kHeight - 80 * 2 - 20;  // row 2, away from its button
    // Three moves of (2, 2) end about 8.5 points away, still a tap. Six moves of 5 cover 30 points
    // but scroll 20, as the first 10 are spent inside the slop. Three rows end at canvas y 290, so
    // the touch at y 70 is in the table but on no row.
    const std::vector<Case> cases = {
        {"a tap on row 2", 20, {150, rowMid}, {0, 0}, 0, 0, {"row 2"}, 0},
        {"a move within the slop is a tap", 20, {150, rowMid}, {2, 2}, 3, 0, {"row 2"}, 0},
        {"a move past the slop is a drag", 20, {150, rowMid}, {0, 5}, 6, 20, {}, 20},
        {"the button in row 1 takes its own touch",
         20,
         {kLeft + 300, kBottom + kHeight - 80 - 10},
         {0, 0},
         0,
         0,
         {"click 1"},
         0},
        {"below the last row of a short list", 3, {150, kBottom + 20}, {0, 0}, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rows->count = c.count;
        table->reloadData();
        rows->events.clear();
        drag(c.from, c.step, c.frames, c.still);
        // Lets any leftover motion play out, so an unwanted flick would show up in the offset.
        settle();
        EXPECT_EQ(rows->events, c.events);
        EXPECT_FLOAT_EQ(table->contentOffset(), c.offset);
    }
}

TEST_F(TableTest, DragFollowsTheFingerAndAHeldFingerDoesNotFlick) {
    stage.director.touchBegan(0, {150, 100});
    frame();
    stage.director.touchMoved(0, {150, 120});  // past the slop: from here on the list follows
    frame();
    for (int i = 1; i <= 10; ++i) {
        stage.director.touchMoved(0, {150, 120.0f + 15 * i});
        frame();
        // The first move of 20 passes the slop at once and counts in full, so the offset equals
        // the finger's whole distance from y 100.
        EXPECT_FLOAT_EQ(table->contentOffset(), 20.0f + 15 * i);
        expectRowsInPlace();
    }
    for (int i = 0; i < 20; ++i) frame();
    stage.director.touchEnded(0, {150, 270});
    frame();
    settle();
    EXPECT_FLOAT_EQ(table->contentOffset(), 170.0f);
}

TEST_F(TableTest, AFlickCoastsAndSlowsToRest) {
    // 200 rows put the end at 200 * 80 - 480 = 15520, far beyond the reach of this flick, so no
    // bounce disturbs the slowing down.
    rows->count = 200;
    table->reloadData();
    drag({150, 100}, {0, 20}, 12);  // 1200 points per second when let go
    // drag() has already run one frame after the lift, so this may include the first step of
    // coasting; the distance bounds below are loose enough for that.
    float released = table->contentOffset();
    std::vector<float> seen = settle();
    ASSERT_GE(seen.size(), 30u);
    EXPECT_FALSE(table->isMoving());
    // Larger than any real step, so the first one always passes the comparison.
    float previousStep = 1e9f;
    float previous = released;
    for (float offset : seen) {
        float stepSize = offset - previous;
        EXPECT_GE(stepSize, 0.0f);
        EXPECT_LE(stepSize, previousStep + 1e-3f) << "it slows down and never speeds up";
        previousStep = stepSize;
        previous = offset;
    }
    // The flick travels about speed / friction (600 points) beyond where it was let go.
    EXPECT_GT(table->contentOffset(), released + 450);
    EXPECT_LT(table->contentOffset(), released + 650);
    expectRowsInPlace();
}

TEST_F(TableTest, BothEndsBounceBack) {
    struct Case {
        const char* what;
        float startOffset;
        Vec2 step;
        int frames, still;
        bool pastBottom;
    };
    // The held cases drag past the end and let go at rest. The flicks move the finger 200 points,
    // from 900 to no more than 1100 or from 200 to no less than 0, so it is the coasting that
    // carries them over the end.
    const std::vector<Case> cases = {
        {"pulled down at the top", 0, {0, -10}, 10, 10, false},
        {"pushed up at the bottom", 1120, {0, 10}, 10, 10, true},
        {"flicked into the bottom", 900, {0, 25}, 8, 0, true},
        {"flicked into the top", 200, {0, -25}, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->setContentOffset(c.startOffset, false);
        float bound = c.pastBottom ? table->maxContentOffset() : 0.0f;
        drag({150, 300}, c.step, c.frames, c.still);
        std::vector<float> seen = settle();
        seen.insert(seen.begin(), table->contentOffset());
        float furthest = 0;
        for (float offset : seen) {
            // Positive only beyond the chosen end; furthest starts at 0, so offsets within the
            // list do not count.
            float beyond = c.pastBottom ? offset - bound : bound - offset;
            furthest = std::max(furthest, beyond);
        }
        EXPECT_GT(furthest, 10.0f) << "it went past the end";
        EXPECT_LT(furthest, 120.0f) << "the end resists";
        EXPECT_FALSE(table->isMoving());
        EXPECT_FLOAT_EQ(table->contentOffset(), bound) << "and came back to rest exactly there";
        expectRowsInPlace();
    }
}

TEST_F(TableTest, ATouchOnAMovingListStopsItWithoutTappingARow) {
    rows->count = 200;
    table->reloadData();
    drag({150, 100}, {0, 20}, 12);
    for (int i = 0; i < 5; ++i) frame();
    // Without this the touch below could land on a resting list, where it would be an ordinary tap
    // on a row.
    ASSERT_TRUE(table->isMoving());
    rows->events.clear();
    stage.director.touchBegan(0, {150, 300});
    frame();
    // Read one frame after the touch lands; the offset must then stay the same while the finger is
    // held and after it lifts.
    float caught = table->contentOffset();
    frame();
    EXPECT_FALSE(table->isMoving());
    stage.director.touchEnded(0, {150, 300});
    frame();
    EXPECT_EQ(table->contentOffset(), caught);
    EXPECT_TRUE(rows->events.empty());
}

TEST_F(TableTest, WidgetsInRowsTakeTouchesOnlyInsideTheTable) {
    // Row 0 scrolled 30 points up: its button (table y 480 ... 520 before, 500 ... 540 after the
    // offset of 20 points; the table ends at 480) sticks out of the top. Offset 20 puts it half out.
    table->setContentOffset(20, false);
    // Row 0 starts at canvas y 470, so its button spans 520 to 560 while the table ends at 530.
    // The taps at 535 and 525 both hit the button, but only the second is inside the table.
    float buttonBottom = kBottom + kHeight - 80 + 20 + 50;  // button spans 50 ... 90 in the row
    ASSERT_LT(buttonBottom, kBottom + kHeight);
    rows->events.clear();
    tap({kLeft + 300, kBottom + kHeight + 5});  // the button's part above the table
    EXPECT_TRUE(rows->events.empty());
    tap({kLeft + 300, kBottom + kHeight - 5});  // its part inside
    // The list holds the click alone, so the row under the button did not report a touch as well.
    EXPECT_EQ(rows->events, (std::vector<std::string>{"click 0"}));
}

TEST_F(TableTest, RowsNeverDrawOutsideTheTable) {
    std::string error;
    auto renderer = SdlRenderer::createSoftware(error);
    ASSERT_TRUE(renderer) << error;
    rows->fill = solid(int(kWidth), 80, {255, 255, 255, 255});
    table->reloadData();
    // Row 0 reaches 45 points above the table and row 6 reaches 35 below it, so both edges have
    // something to cut off.
    table->setContentOffset(45, false);  // row 0 sticks out at the top, row 6 at the bottom
    auto lit = [](const Image& canvas, float x, float y) {
        // Canvas y counts up from the bottom while image rows count down from the top. Truncation
        // picks the pixel: y 529.5 is the table's top line, and 530.5 is the first line above it.
        int px = int(x), py = kCanvasHeight - 1 - int(y);
        const std::uint8_t* p = &canvas.rgba[(py * canvas.width + px) * 4];
        return p[0] + p[1] + p[2] > 0;
    };
    // Cleared to black, so any lit pixel must come from a row; alpha is left out of the sum
    // because the background is opaque.
    renderer->beginFrame({0, 0, 0, 255});
    stage.scene->visit(*renderer, Affine{});
    Image canvas;
    ASSERT_TRUE(renderer->readCanvas(canvas));
    EXPECT_FALSE(renderer->currentClip()) << "the clip ends with the table";
    for (float x : {kLeft + 1, kLeft + kWidth / 2, kLeft + kWidth - 1}) {
        EXPECT_TRUE(lit(canvas, x, kBottom + kHeight - 0.5f));
        EXPECT_TRUE(lit(canvas, x, kBottom + 0.5f));
        EXPECT_FALSE(lit(canvas, x, kBottom + kHeight + 0.5f));
        EXPECT_FALSE(lit(canvas, x, kBottom - 0.5f));
    }
}

TEST_F(TableTest, TheWheelScrollsTheListUnderThePointerWithinItsEnds) {
    // Negative steps raise the offset and fractions scale it. The NaN case matters because every
    // comparison with NaN is false, so clamping alone would not keep it out of the offset.
    struct Case {
        const char* what;
        Vec2 at;
        float steps;
        float expected;  // content offset after, from 120
    } cases[] = {
        {"a notch down", {200, 300}, -1, 120 + TableView::kWheelStep},
        {"a notch up", {200, 300}, 1, 120 - TableView::kWheelStep},
        {"over a row's button: the list under it scrolls",
         {kLeft + 300, kBottom + kHeight - 10},
         -1,
         120 + TableView::kWheelStep},
        {"a touchpad's half notch", {200, 300}, -0.5f, 120 + TableView::kWheelStep / 2},
        {"far up stops at the top", {200, 300}, 50, 0},
        {"far down stops at the end", {200, 300}, -50, 80 * 20 - kHeight},
        {"outside the table nothing moves", {50, 300}, -1, 120},
        {"below the table nothing moves", {200, 20}, -1, 120},
        {"no steps", {200, 300}, 0, 120},
        {"not a number", {200, 300}, std::nanf(""), 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case away from both ends, so the list can move either way.
        table->setContentOffset(120, false);
        stage.director.wheel(c.at, c.steps);
        frame();
        EXPECT_FLOAT_EQ(table->contentOffset(), c.expected);
        // The wheel moves the list at once, with no easing or coasting left after the frame.
        EXPECT_FALSE(table->isMoving());
        expectRowsInPlace();
    }
    EXPECT_TRUE(rows->events.empty());  // a wheel clicks nothing
}

TEST_F(TableTest, TheWheelStopsAFlickAndLeavesADragAlone) {
    drag({200, 100}, {0, 30}, 6);
    // Six moves of 30 make a flick of 1800 points per second; it must still be coasting for the
    // wheel to have something to stop.
    ASSERT_TRUE(table->isMoving());
    stage.director.wheel({200, 300}, 1);
    frame();
    EXPECT_FALSE(table->isMoving());

    table->setContentOffset(200, false);
    stage.director.touchBegan(0, {200, 300});
    frame();
    // An upward notch would lower the offset if it were obeyed; with a finger down it must stay at
    // 200.
    stage.director.wheel({200, 300}, 1);
    frame();
    EXPECT_FLOAT_EQ(table->contentOffset(), 200);
    stage.director.touchEnded(0, {200, 300});
    frame();
}

}  // namespace
