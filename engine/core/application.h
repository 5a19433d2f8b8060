// Base of the game's application object. The host creates the game (through the game's native
// start function), then calls these hooks on the main thread. Exactly one exists per process.
#pragma once

#include "engine/core/view.h"

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object, or null before it is made.
    static Application* instance();

    // Asked before the graphics context is created.
    virtual ContextAttributes contextAttributes() const { return {}; }
    // The engine has finished launching. Returns true to go on.
    virtual bool onLaunched() = 0;
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
};

}  // namespace engine
