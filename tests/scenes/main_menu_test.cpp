// Main menu: its buttons (the settings panel behind the gear: settings_test.cpp), the tutorial overlay
// (opened twice, closed in order, taking the touches on it, Escape closing it), share and exit.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "game/menu/main_scene.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

// GoogleTest builds a new fixture for each test, so a picture left open or an ended director in
// one test does not reach the next. The helpers look at the menu's direct children instead of
// stored pointers, so they report the tree as it is at the moment of the call.
class MainMenu : public ::testing::Test {
protected:
    // The frame run here comes before any test body, so the menu is already the running screen
    // when a test makes its first tap.
    MainMenu() : harness(package.path()) {
        harness.director().setView(harness.director().createView("My Game"));
        harness.director().runWithScene(MainScene::createScene());
        harness.frame();
    }
    // The other helpers go through this pointer without a check, so call them only while MainScene
    // is the running screen.
    MainScene* menu() { return harness.screen<MainScene>(); }
    // Pictures laid over the menu, bottom to top.
    std::vector<engine::Picture*> tutorials() {
        // The result keeps the order of the children, so the last element is the picture on top.
        // These are plain pointers into the tree: after a tap or key that may close a picture,
        // call this again.
        std::vector<engine::Picture*> found;
        for (const auto& child : menu()->children()) {
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            if (picture && picture->shownName() == "jiaocheng1.png") found.push_back(picture);
        }
        return found;
    }
    // Gives the first direct child button whose normal picture has this file name, or nullptr,
    // which the caller has to check.
    engine::Button* buttonWith(const std::string& picture) {
        for (const auto& child : menu()->children()) {
            auto* button = dynamic_cast<engine::Button*>(child.get());
            if (button && button->normalFile() == picture) return button;
        }
        return nullptr;
    }

    // Declared before the harness because members are built in this order: the harness constructor
    // takes the package's path. Destruction runs in reverse, so the package also outlives the
    // harness.
    TestPackage package;
    Harness harness;
};

TEST_F(MainMenu, BuildsBackgroundAndEightButtonsInOrder) {
    ASSERT_NE(menu(), nullptr);
    const auto& children = menu()->children();
    ASSERT_EQ(children.size(), 9u);
    auto* background = dynamic_cast<engine::Picture*>(children[0].get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->shownName(), "back_ground.png");
    EXPECT_FLOAT_EQ(background->scaleX(), 1.6f);
    EXPECT_FLOAT_EQ(background->scaleY(), 1.5f);

    struct Expected {
        const char* picture;
        float x, y;
    };
    // The rows stand in child order, so reordering the buttons in the scene fails here even if
    // each one keeps its place.
    const Expected expected[] = {{"chaungguanmodel.png", 900, 450}, {"jiaocheng.png", 525, 525},
                                 {"sharemodel.png", 900, 225},      {"back.png", 100, 100},
                                 {"tanzoumodel.png", 600, 225},     {"jianpumodel.png", 675, 525},
                                 {"studymodel.png", 675, 375},      {"shezhi.png", 1190, 95}};
    // Child 0 is the background, hence the shift by one: row 0 is checked against children[1], row
    // 7 against children[8].
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        auto* button = dynamic_cast<engine::Button*>(children[i + 1].get());
        ASSERT_NE(button, nullptr) << expected[i].picture;
        EXPECT_EQ(button->normalFile(), expected[i].picture);
        EXPECT_EQ(button->pressedFile(), expected[i].picture);
        EXPECT_EQ(button->disabledFile(), "");
        EXPECT_FLOAT_EQ(button->position().x, expected[i].x);
        EXPECT_FLOAT_EQ(button->position().y, expected[i].y);
    }
    EXPECT_EQ(menu()->tutorial(), nullptr);
}

TEST_F(MainMenu, TutorialOpenedTwiceClosesTopFirst) {
    harness.tap(525, 525);
    menu()->Tojiaocheng();  // the button under the first card cannot be touched: open the second here
    auto open = tutorials();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(menu()->tutorial(), open[1]);
    EXPECT_FLOAT_EQ(open[0]->position().x, 640);
    EXPECT_FLOAT_EQ(open[0]->position().y, 360);

    // Kept only to compare addresses after the next tap, which shows that the upper picture went
    // and this one stayed.
    engine::Picture* lower = open[0];
    harness.tap(1200, 680);  // the back button of the upper picture
    open = tutorials();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0], lower);

    harness.tap(1200, 680);  // now the lower picture's back button is reachable
    EXPECT_TRUE(tutorials().empty());
    EXPECT_EQ(menu()->tutorial(), nullptr);
    EXPECT_EQ(harness.sceneName(), "MainScene");
}

TEST_F(MainMenu, TheTutorialCardSwallowsTouchesOverTheMenuButtons) {
    harness.tap(525, 525);
    ASSERT_EQ(tutorials().size(), 1u);
    // The same eight points as the positions in BuildsBackgroundAndEightButtonsInOrder; a button
    // moved in the scene has to be moved in both lists, or this test touches an empty spot and
    // proves nothing.
    const engine::Vec2 buttons[] = {{900, 450}, {525, 525}, {900, 225}, {100, 100},
                                    {600, 225}, {675, 525}, {675, 375}, {1190, 95}};
    for (engine::Vec2 at : buttons) {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        harness.director().touchBegan(0, at);
        // The pressed state is read between touch and release, since after the release a button
        // would look unpressed whether or not it had taken the touch.
        harness.frame();
        for (const auto& child : menu()->children()) {
            auto* button = dynamic_cast<engine::Button*>(child.get());
            if (button) {
                EXPECT_FALSE(button->isPressed()) << button->normalFile();
            }
        }
        harness.director().touchEnded(0, at);
        harness.runUntil(harness.director().time() + 2.5);  // past the score library's 2.0 s
        EXPECT_EQ(harness.sceneName(), "MainScene");
        EXPECT_FALSE(harness.director().hasEnded());
        // The background, the eight buttons and the one card: no second card, no spinner, no panel.
        EXPECT_EQ(menu()->children().size(), 10u);
    }
    harness.tap(1200, 680);
    EXPECT_TRUE(tutorials().empty());
    harness.tap(100, 100);  // the card gone, the exit button answers again
    EXPECT_TRUE(harness.director().hasEnded());
}

TEST_F(MainMenu, EscapeClosesTheTutorialPictureOnTop) {
    harness.director().keyDown("Escape");  // nothing open: nothing happens
    harness.frame();
    harness.director().keyUp("Escape");
    harness.frame();
    EXPECT_EQ(menu()->children().size(), 9u);

    harness.tap(525, 525);
    menu()->Tojiaocheng();
    // The number of pictures left after each press: two are open, so the first Escape leaves 1 and
    // the second 0. The key goes up in between, which makes the second round a new press.
    for (std::size_t left : {1u, 0u}) {
        harness.director().keyDown("Escape");
        harness.frame();
        harness.director().keyUp("Escape");
        harness.frame();
        EXPECT_EQ(tutorials().size(), left);
    }
    EXPECT_EQ(harness.sceneName(), "MainScene");
}

// Guards the point (1200, 680) that the other tutorial tests tap: if the back button moves away
// from it, this fails and prints the actual box.
TEST_F(MainMenu, TutorialBackButtonSitsNearTheTopRightCorner) {
    harness.tap(525, 525);
    auto open = tutorials();
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0]->children().size(), 1u);
    engine::Rect box = open[0]->children()[0]->canvasBox();
    EXPECT_TRUE(box.contains({1200, 680})) << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
}

TEST_F(MainMenu, ShareShowsPressedAndDoesNothingElse) {
    engine::Button* share = buttonWith("sharemodel.png");
    ASSERT_NE(share, nullptr);
    harness.director().touchBegan(0, {900, 225});
    harness.frame();
    // The button's normal and pressed pictures are the same file, so the press is read from its
    // state and not from the picture.
    EXPECT_TRUE(share->isPressed());
    harness.director().touchEnded(0, {900, 225});
    harness.frame();
    // A second frame gives anything the release might have set off time to show before the checks
    // below.
    harness.frame();
    EXPECT_FALSE(share->isPressed());
    EXPECT_EQ(harness.sceneName(), "MainScene");
    EXPECT_FALSE(harness.director().hasEnded());
    EXPECT_EQ(menu()->children().size(), 9u);
}

// The touch begins on the exit button, so what is tested is that the place of the release decides,
// not the place of the press.
TEST_F(MainMenu, ReleasingAwayFromTheExitButtonDoesNotExit) {
    harness.director().touchBegan(0, {100, 100});
    harness.frame();
    harness.director().touchMoved(0, {400, 400});
    harness.frame();
    harness.director().touchEnded(0, {400, 400});
    harness.frame();
    EXPECT_FALSE(harness.director().hasEnded());
}

}  // namespace
