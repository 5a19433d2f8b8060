// Start-up: native start, the splash's 27 completions, the 9.0 s wait and the switch to the menu,
// and the touch or key that skips the wait.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/actions.h"
#include "engine/core/application.h"
#include "engine/core/touch.h"
#include "game/app/app_shell.h"
#include "game/app/loading_scene.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

// Starts the real application through the native entry point, then reports the launch, which is
// how the tests below reach the splash. harness is declared before app, so it is ready when the
// constructor body starts the application, and the destructor drops app while harness still
// exists.
struct Started {
    explicit Started(const std::string& package) : harness(package) {
        app = pianogame_native_start(nullptr, nullptr);
        app->onLaunched();
    }
    ~Started() { app.reset(); }
    Harness harness;
    std::unique_ptr<engine::Application> app;
};

TEST(Startup, SplashThenMenuNineSecondsAfterTheLastCompletion) {
    TestPackage package;
    Started run(package.path());
    Harness& h = run.harness;
    EXPECT_EQ(h.sceneName(), "LoadingScene");
    ASSERT_NE(h.director().view(), nullptr);
    EXPECT_EQ(h.director().view()->title(), "My Game");

    h.frame();  // the loads finish before the frame; their completions run at its start
    auto* splash = h.screen<LoadingScene>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->loadedCountForTest(), 27);
    double lastCompletion = h.director().time();

    // The target is one frame short of the 9 s mark, so the splash must still be up, and the
    // single frame after it must bring the menu.
    h.runUntil(lastCompletion + 9.0 - scenes::kFrame);
    EXPECT_EQ(h.sceneName(), "LoadingScene");
    h.frame();
    EXPECT_EQ(h.sceneName(), "MainScene");
}

TEST(Startup, CompletionsPastTwentySevenChangeNothing) {
    TestPackage package;
    Started run(package.path());
    Harness& h = run.harness;
    h.frame();
    h.frame();
    auto* splash = h.screen<LoadingScene>();
    ASSERT_NE(splash, nullptr);
    std::size_t actionsAfter27 = splash->runningActions();
    EXPECT_EQ(actionsAfter27, 1u);
    // These calls stand in for a 28th and a 29th completion. The counter goes on to 29, but the
    // one pending switch stays the only running action.
    splash->loadingCallback(nullptr);
    splash->loadingCallback(nullptr);
    EXPECT_EQ(splash->loadedCountForTest(), 29);
    EXPECT_EQ(splash->runningActions(), actionsAfter27);  // no second switch scheduled
    double start = h.director().time();
    h.runUntil(start + 9.1);
    EXPECT_EQ(h.sceneName(), "MainScene");
}

TEST(Startup, PictureThatFailsStillLetsTheSplashLeave) {
    TestPackage package({"drop3.png", "BingGo_2.png"});
    Started run(package.path());
    Harness& h = run.harness;
    h.runUntil(9.5);
    EXPECT_EQ(h.sceneName(), "MainScene");
}

TEST(Startup, NothingAdvancesInTheBackground) {
    TestPackage package;
    Started run(package.path());
    Harness& h = run.harness;
    h.runUntil(1.0);
    engine::Scene* scene = h.director().runningScene();
    ASSERT_NE(scene, nullptr);
    // Both pointers are borrowed from the scene tree, so spinner may be read only while the splash
    // is the running scene.
    const engine::Node* layer = scene->children().front().get();
    const engine::Node* spinner = layer->children().back().get();  // depth 1000: drawn last
    float angle = spinner->rotation();

    run.app->onBackground();
    for (int i = 0; i < 60 * 20; ++i) h.frame();  // 20 s of host time in the background
    EXPECT_EQ(h.sceneName(), "LoadingScene");
    EXPECT_FLOAT_EQ(spinner->rotation(), angle);
    // 1200 background frames leave the director's clock at 1.0, so the later targets of 1.5 and
    // 9.5 count foreground time only.
    EXPECT_NEAR(h.director().time(), 1.0, 1e-6);

    run.app->onForeground();
    h.runUntil(1.5);
    EXPECT_NE(spinner->rotation(), angle);
    h.runUntil(9.5);
    EXPECT_EQ(h.sceneName(), "MainScene");
}

TEST(Startup, ATouchOrAKeyOnTheLoadedSplashGoesToTheMenuAtOnce) {
    struct Case {
        const char* what;
        std::function<void(engine::Director&)> press, release;
    } cases[] = {
        // Where the menu's tutorial button will be: the finger's lift must not open it.
        {"a click",
         [](engine::Director& d) {
             d.touchBegan(0, {525, 525});
         },
         [](engine::Director& d) {
             d.touchEnded(0, {525, 525});
         }},
        {"a key", [](engine::Director& d) { d.keyDown("Space"); },
         [](engine::Director& d) { d.keyUp("Space"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPackage package;
        Started run(package.path());
        Harness& h = run.harness;
        // Before the first frame has delivered the loads the splash takes nothing.
        auto* splash = h.screen<LoadingScene>();
        ASSERT_NE(splash, nullptr);
        EXPECT_FALSE(splash->takesTouches());
        EXPECT_EQ(splash->keyTarget(engine::KeyPress{"Space"}), nullptr);

        h.runUntil(2.0);
        ASSERT_EQ(h.sceneName(), "LoadingScene");
        c.press(h.director());
        h.frame();
        h.frame();
        EXPECT_EQ(h.sceneName(), "MainScene");
        c.release(h.director());
        h.frame();
        h.frame();
        EXPECT_EQ(h.sceneName(), "MainScene");
        // Only the background and the eight buttons: no tutorial picture was laid over them.
        engine::Scene* menu = h.director().runningScene();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->children().front()->childCount(), 9u);
    }
}

}  // namespace
