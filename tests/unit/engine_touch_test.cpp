// Touch routing: which widget takes a finger, capture until the finger ends, ended versus
// cancelled, clicks, pressed state, several fingers, and widgets that vanish while touched.
#include <gtest/gtest.h>

#include "engine/core/internal/touch_dispatcher.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "engine_test_fakes.h"

using namespace engine;
using enginetest::blank;

namespace {

// A button of 100 x 100 centred at (x, y) that writes every event it gets into `log` as
// "<name>:<phase>" and "<name>:click".
struct Recorder {
    // One list serves all buttons of a Recorder, so an expected vector checks the order of events
    // across widgets as well as within one.
    std::vector<std::string> log;

    std::shared_ptr<Button> button(const std::string& name, float x, float y) {
        auto b = std::make_shared<Button>();
        b->setContentSize({100, 100});
        b->setPosition(x, y);
        // The handlers hold a copy of the name but a plain pointer to this Recorder, so it must
        // stay at its address for as long as a button it made can still be touched.
        b->setTouchHandler([this, name](Button&, TouchPhase phase, const Touch&) {
            log.push_back(name + ":" + touchPhaseName(phase));
        });
        b->setClickHandler([this, name](Button&) { log.push_back(name + ":click"); });
        return b;
    }
};

struct TouchTest : ::testing::Test {
    enginetest::Stage stage;
    Recorder rec;
    // Press and release at one point, both ahead of the same frame. Callers read the log after
    // that frame and need not run one themselves.
    void tap(float x, float y, int finger = 0) {
        stage.director.touchBegan(finger, {x, y});
        stage.director.touchEnded(finger, {x, y});
        stage.director.frame(0.1);
    }
};

// Buttons are 100 wide, so A at x = 100 covers 50 to 150 and B at x = 120 covers 70 to 170. The
// tap at x = 110 lies inside both, which leaves depth, adding order and state to decide the winner
// rather than position.
TEST_F(TouchTest, TopmostTakesTheTouchByDepthThenAddingOrderChildrenAboveParents) {
    struct Case {
        const char* what;
        std::function<void(Node& root)> build;
        std::string expected;
    };
    Case cases[] = {
        {"later sibling wins",
         [&](Node& root) {
             root.addChild(rec.button("A", 100, 100));
             root.addChild(rec.button("B", 120, 100));
         },
         "B"},
        {"higher depth wins over adding order",
         [&](Node& root) {
             root.addChild(rec.button("A", 100, 100), 3);
             root.addChild(rec.button("B", 120, 100), 1);
         },
         "A"},
        {"a child lies above its parent",
         [&](Node& root) {
             auto parent = rec.button("P", 100, 100);
             auto child = rec.button("C", 50, 50);  // parent space: centred on the parent
             parent->addChild(child);
             root.addChild(parent);
         },
         "C"},
        {"a child below its parent's depth 0 loses to the parent",
         [&](Node& root) {
             auto parent = rec.button("P", 100, 100);
             // The child has the same place as in the case above; the depth of -1 alone turns the
             // result round.
             parent->addChild(rec.button("C", 50, 50), -1);
             root.addChild(parent);
         },
         "P"},
        {"a plain picture on top does not take it",
         [&](Node& root) {
             root.addChild(rec.button("A", 100, 100));
             // Added last and large enough to cover the tap, so the picture would take the touch
             // if lying on top were sufficient.
             auto cover = Picture::create(blank(400, 400));
             cover->setPosition(100, 100);
             root.addChild(cover);
         },
         "A"},
        {"disabled and hidden widgets are passed over",
         [&](Node& root) {
             root.addChild(rec.button("A", 100, 100));
             // Added after A at the same place, so it would win by adding order if it were
             // enabled.
             auto off = rec.button("Off", 100, 100);
             off->setEnabled(false);
             root.addChild(off);
             auto hiddenParent = Node::create();
             // The button itself stays visible and only its parent is hidden, so this case needs
             // visibility to be judged through the ancestors.
             hiddenParent->addChild(rec.button("Hidden", 100, 100));
             hiddenParent->setVisible(false);
             root.addChild(hiddenParent);
         },
         "A"},
    };
    for (const Case& c : cases) {
        // A fresh root for each case, taken off again at the end of the loop; otherwise buttons of
        // an earlier case would still lie under the tap.
        auto root = Node::create();
        stage.scene->addChild(root);
        c.build(*root);
        rec.log.clear();
        tap(110, 100);
        // The whole log is compared, so a losing widget that received even one event fails the
        // case too.
        std::vector<std::string> expected{c.expected + ":began", c.expected + ":ended",
                                          c.expected + ":click"};
        EXPECT_EQ(rec.log, expected) << c.what;
        root->removeFromParent();
    }
}

// A covers x from 50 to 150 and B from 250 to 350, so no point used here belongs to both.
TEST_F(TouchTest, TheWidgetKeepsTheFingerEndedOverItCancelledElsewhere) {
    auto a = rec.button("A", 100, 100);
    auto b = rec.button("B", 300, 100);
    stage.scene->addChild(a);
    stage.scene->addChild(b);

    stage.director.touchBegan(0, {100, 100});
    stage.director.frame(0.1);
    EXPECT_TRUE(a->isPressed());
    stage.director.touchMoved(0, {300, 100});  // over B: still A's
    stage.director.frame(0.1);
    // Pressed follows the finger's position, not the capture: A still receives the moves but stops
    // looking pressed once the finger is outside it.
    EXPECT_FALSE(a->isPressed());
    EXPECT_FALSE(b->isPressed());
    stage.director.touchEnded(0, {300, 100});
    stage.director.frame(0.1);
    // B has no entry although the finger was released over it, and A gets no click because its
    // touch was cancelled.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"A:began", "A:moved", "A:cancelled"}));

    // Away and back: released over it, so a click.
    rec.log.clear();
    stage.director.touchBegan(0, {100, 100});
    stage.director.touchMoved(0, {500, 500});
    // (90, 90) is back inside A but is not the starting point; a click needs the release to be
    // over the widget, not where the touch began. No frame runs between the two moves, yet both
    // are expected in the log, so moves must not be merged.
    stage.director.touchMoved(0, {90, 90});
    stage.director.frame(0.1);
    EXPECT_TRUE(a->isPressed());
    stage.director.touchEnded(0, {90, 90});
    stage.director.frame(0.1);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"A:began", "A:moved", "A:moved", "A:ended", "A:click"}));
    EXPECT_FALSE(a->isPressed());

    // A touch that starts on nothing reaches nobody, even when it ends on a widget.
    rec.log.clear();
    // (700, 700) is outside both buttons, so the finger has no owner, and moving onto A later must
    // not give it one.
    stage.director.touchBegan(0, {700, 700});
    stage.director.touchMoved(0, {100, 100});
    stage.director.touchEnded(0, {100, 100});
    stage.director.frame(0.1);
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(TouchTest, HandlersSeeStartAndCurrentPoints) {
    auto a = std::make_shared<Button>();
    a->setContentSize({100, 100});
    a->setPosition(100, 100);
    std::vector<std::pair<Vec2, Vec2>> seen;
    a->setTouchHandler([&](Button&, TouchPhase, const Touch& t) { seen.emplace_back(t.start, t.point); });
    stage.scene->addChild(a);
    stage.director.touchBegan(0, {80, 90});
    // x = 209 is beyond A's right edge at 150, so this move also shows that a captured finger
    // reports its real point outside the widget.
    stage.director.touchMoved(0, {209, 95});
    stage.director.touchEnded(0, {209, 95});
    stage.director.frame(0.1);
    // Stops the test here on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(seen.size(), 3u);
    // Entry 1 is the move: the start stays at the first contact while the point follows the
    // finger.
    EXPECT_EQ(seen[1].first, (Vec2{80, 90}));
    EXPECT_EQ(seen[1].second, (Vec2{209, 95}));
}

TEST_F(TouchTest, SeveralFingersAtOnce) {
    auto a = rec.button("A", 100, 100);
    auto b = rec.button("B", 300, 100);
    stage.scene->addChild(a);
    stage.scene->addChild(b);
    stage.director.touchBegan(0, {100, 100});
    stage.director.touchBegan(1, {300, 100});
    // (110, 110) is inside A as well, so A now holds fingers 0 and 2 while B holds finger 1.
    stage.director.touchBegan(2, {110, 110});  // a second finger on A
    stage.director.frame(0.1);
    EXPECT_TRUE(a->isPressed());
    EXPECT_TRUE(b->isPressed());
    stage.director.touchEnded(0, {900, 600});  // A's first finger leaves elsewhere
    stage.director.frame(0.1);
    EXPECT_TRUE(a->isPressed());  // the other finger is still on it
    stage.director.touchEnded(1, {300, 100});
    stage.director.touchEnded(2, {110, 110});
    stage.director.frame(0.1);
    // Each finger has its own outcome: finger 0 is cancelled without a click, and finger 2 still
    // clicks A. Events of the three fingers appear in the order in which the touches were
    // reported.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"A:began", "B:began", "A:began", "A:cancelled", "B:ended",
                                                 "B:click", "A:ended", "A:click"}));
    EXPECT_FALSE(a->isPressed());
}

TEST_F(TouchTest, AWidgetGoneWhileTouchedIsNeverCalledAgain) {
    auto kept = rec.button("Kept", 100, 100);
    auto dropped = rec.button("Dropped", 300, 100);
    stage.scene->addChild(kept);
    stage.scene->addChild(dropped);
    std::weak_ptr<Button> weakDropped = dropped;
    stage.director.touchBegan(0, {100, 100});
    stage.director.touchBegan(1, {300, 100});
    stage.director.frame(0.1);
    kept->removeFromParent();     // removed but still alive (the test holds it)
    dropped->removeFromParent();  // removed and destroyed
    // The scene's reference went with the line above and this is the test's own. The expiry check
    // then proves that capturing a finger does not keep the widget alive.
    dropped.reset();
    EXPECT_TRUE(weakDropped.expired());
    // Both fingers go on at points inside the old button areas, so a capture that outlived the
    // removal would show up in the log.
    stage.director.touchMoved(0, {100, 100});
    stage.director.touchMoved(1, {300, 100});
    stage.director.touchEnded(0, {100, 100});
    stage.director.touchEnded(1, {300, 100});
    stage.director.frame(0.1);
    // Removal is silent: not even a cancelled event is sent, neither to the button still alive nor
    // to the destroyed one.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"Kept:began", "Dropped:began"}));
    // Put back (a recycled row, say), the kept button no longer looks pressed and works again.
    EXPECT_FALSE(kept->isPressed());
    stage.scene->addChild(kept);
    // The tap reuses finger 0, the one that held this button before, so nothing of the old capture
    // may remain under that number.
    tap(100, 100);
    EXPECT_FALSE(kept->isPressed());
    EXPECT_EQ(rec.log.back(), "Kept:click");
}

TEST_F(TouchTest, AClickThatReplacesTheSceneDropsTheOtherFingers) {
    auto other = rec.button("Other", 300, 100);
    stage.scene->addChild(other);
    auto next = Scene::create();
    auto leave = std::make_shared<Button>();
    leave->setContentSize({100, 100});
    leave->setPosition(100, 100);
    // Runs in the middle of touch handling, so the dispatcher must cope with the scene and the
    // touched button both changing under it. The test's own reference keeps the button alive
    // during the call.
    leave->setClickHandler([&](Button& self) {
        stage.director.replaceScene(next);
        self.removeFromParent();  // the handler may also take its own button away
    });
    stage.scene->addChild(leave);
    // Finger 1 is captured by Other a frame earlier, so it is already held when the click replaces
    // the scene.
    stage.director.touchBegan(1, {300, 100});
    stage.director.frame(0.1);
    stage.director.touchBegan(0, {100, 100});
    stage.director.touchEnded(0, {100, 100});
    stage.director.touchEnded(1, {300, 100});
    stage.director.frame(0.1);
    EXPECT_EQ(stage.director.runningScene(), next.get());
    // Finger 1 was released over Other, but after the click; Other hears neither ended nor
    // cancelled.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"Other:began"}));
}

TEST_F(TouchTest, DisabledWhileHeldGivesNoClick) {
    auto a = rec.button("A", 100, 100);
    stage.scene->addChild(a);
    stage.director.touchBegan(0, {100, 100});
    stage.director.frame(0.1);
    a->setEnabled(false);
    // The release is over the button, which would normally be a click; being disabled turns it
    // into a cancel.
    stage.director.touchEnded(0, {100, 100});
    stage.director.frame(0.1);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"A:began", "A:cancelled"}));
    // Compared with a filled optional, so an empty answer fails as well as true.
    EXPECT_EQ(a->dumpEnabled(), std::optional<bool>(false));
}

}  // namespace
