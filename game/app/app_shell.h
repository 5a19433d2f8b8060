// The application object: made once by the native start function, called by the engine when it
// has launched and on background/foreground. It owns the thread that preloads every sound sample.
#pragma once

#include <memory>
#include <thread>

#include "engine/core/application.h"

class AppShell : public engine::Application {
public:
    // Starts the preload thread and returns at once.
    AppShell();
    // Waits for the preload thread.
    ~AppShell() override;

    engine::ContextAttributes contextAttributes() const override;
    // Makes the view if there is none, sets the 1280 x 720 canvas shown whole with its proportions
    // kept (bars beside it in a window of other proportions), runs the splash.
    bool onLaunched() override;
    // Stops the frame loop (nothing moves, no timer runs); the game plays no music to pause.
    void onBackground() override;
    void onForeground() override;

    // Body of the preload thread: asks the effect player to preload all 98 samples, in order.
    void loadingAudio();

private:
    std::unique_ptr<std::thread> preloadThread;
};

// The library's entry point, called once by the host with its environment and activity handles
// (unused): logs its name and creates the AppShell, which the host owns from then on and destroys
// before the engine.
std::unique_ptr<engine::Application> pianogame_native_start(void* env, void* activity);
