// Start-up: the native start function, AppShell's life-cycle hooks and the sample preload thread.
#include "game/app/app_shell.h"

#include "game/app/settings.h"

#include "engine/core/canvas.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "game/app/loading_scene.h"
#include "game/app/notes.h"

// Start-up runs on two tracks. Constructing the shell opens a unit of background work and starts a
// thread that preloads the samples and then closes that unit; meanwhile the launch hook prepares
// the view, loads the settings and runs the splash. The launch hook does not wait for the samples;
// only destruction joins the thread.
std::unique_ptr<engine::Application> pianogame_native_start(void* /*env*/, void* /*activity*/) {
    logTagged(engine::LogPriority::Debug, "main", "%s", __func__);
    return std::make_unique<AppShell>();
}

AppShell::AppShell() {
    // Counted as background work so that a fixed-step run logs every preload before its first frame.
    engine::Engine::get().work().begin();
    // The work is opened before the thread exists, so the matching end() in loadingAudio cannot
    // come first.
    preloadThread = std::make_unique<std::thread>(&AppShell::loadingAudio, this);
}

AppShell::~AppShell() {
    // The thread uses this object, so it must finish before the members go; destroying a
    // std::thread that is still joinable would also terminate the process.
    if (preloadThread && preloadThread->joinable()) preloadThread->join();
    preloadThread.reset();
}

engine::ContextAttributes AppShell::contextAttributes() const {
    return engine::ContextAttributes{8, 8, 8, 8, 24, 8};
}

bool AppShell::onLaunched() {
    engine::Director& director = engine::Engine::get().director();
    engine::View* view = director.view();
    if (!view) {
        director.setView(director.createView("My Game"));
        // Read back from the director, because the view can still be null here; the splash then
        // runs without a design resolution.
        view = director.view();
    }
    if (view) view->setDesignResolution(engine::kCanvasSize, engine::FitPolicy::ShowAll);
    settings::load();
    director.runWithScene(LoadingScene::createScene());
    return true;
}

void AppShell::onBackground() {
    engine::Engine::get().director().stopFrameLoop();
    engine::Engine::get().effects().pauseBackgroundMusic();
}

void AppShell::onForeground() {
    engine::Engine::get().director().startFrameLoop();
    engine::Engine::get().effects().resumeBackgroundMusic();
}

void AppShell::loadingAudio() {
    engine::Engine& engine = engine::Engine::get();
    for (const std::string& path : preloadOrder()) engine.effects().preload(path);
    engine.work().end();
}
