// Splash screen: spinner, the 27 texture loads and the timed (or touched) switch to the main menu.
#include "game/app/loading_scene.h"

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/picture.h"
#include "game/app/navigation.h"
#include "game/app/screen_factory.h"

// Shows a splash while textures load, then switches to the menu. Setting up the scene requests
// every file in this table, and each completion raises one counter. When the counter reaches the
// table's size, a delay towards the menu starts and the splash begins to accept touches and keys,
// which lead there sooner.
const char* const kPreloadedPictures[kPreloadedPictureCount] = {
    "drop_note_b.png", "drop.png",        "BingGo_1.png", "BingGo_2.png",   "BingGo_3.png", "BingGo_4.png",
    "chushigood.png",  "WhiteDropBg.png", "back.png",     "black_down.png", "black_up.png", "white_down.png",
    "white_up.png",    "start.png",       "start1.png",   "drop1.png",      "drop1b.png",   "drop2.png",
    "drop2b.png",      "drop3.png",       "drop4.png",    "drop4b.png",     "drop5.png",    "drop5b.png",
    "drop6.png",       "drop6b.png",      "drop7.png",
};

std::shared_ptr<LoadingScene> LoadingScene::create() {
    return createScreenLayer<LoadingScene>();
}

std::shared_ptr<engine::Scene> LoadingScene::createScene() {
    return createScreenScene<LoadingScene>();
}

LoadingScene::LoadingScene() {
    setClassName("LoadingScene");
}

bool LoadingScene::init() {
    engine::Size size = engine::Engine::get().director().visibleSize();
    float w = size.width, h = size.height;
    // Zeroed before loading() so that completions count from a known start.
    loadedCount = 0;

    // A picture that cannot be created is skipped, and the loads still start.
    if (auto splash = engine::Picture::create("splash.png")) {
        splash->setPosition(w / 2, h / 2);
        addChild(splash);
    }
    if (auto spinner = engine::Picture::create("xuanzhuan1.png")) {
        spinner->setPosition(w / 2, 0.3f * h);
        addChild(spinner, 1000);
        // One full turn every two seconds, repeated for as long as the spinner runs.
        spinner->runAction(engine::repeatForever(engine::rotateBy(2.0, 360.0f)));
    }
    loading();
    return true;
}

// Needs an object already held by a shared_ptr, because it calls shared_from_this; that is why
// init calls it and the constructor does not.
void LoadingScene::loading() {
    logDebug("LoadingScene::loading: %d pictures", kPreloadedPictureCount);
    // The splash as owner: a completion that arrives after it is gone is not delivered.
    std::weak_ptr<const void> owner = shared_from_this();
    for (const char* file : kPreloadedPictures) {
        // The callback captures a bare this, so the owner argument is what keeps it from running
        // on a destroyed splash.
        engine::Engine::get().textures().loadAsync(
            file, [this](std::shared_ptr<engine::PictureData> picture) { loadingCallback(picture); }, owner);
    }
}

void LoadingScene::loadingCallback(const std::shared_ptr<engine::PictureData>& /*sender*/) {
    ++loadedCount;
    // Equality makes the delay start once: completion 26 does nothing, completion 27 starts it.
    if (loadedCount == kPreloadedPictureCount) {
        runAction(engine::sequence(engine::delay(9.0), engine::call([this] { tomain(); })));
    }
}

bool LoadingScene::takesTouches() const {
    return loadedCount >= kPreloadedPictureCount;
}

bool LoadingScene::onTouchBegan(const engine::Touch& /*touch*/) {
    tomain();
    return true;
}

std::shared_ptr<engine::Node> LoadingScene::keyTarget(const engine::KeyPress& /*press*/) {
    // Keys pass the same gate as touches: null until the last picture is counted.
    return takesTouches() ? shared_from_this() : nullptr;
}

void LoadingScene::tomain() {
    switchTo(Screen::Menu);
}
