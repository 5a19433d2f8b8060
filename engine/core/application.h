// Base of the game's application object. The host creates the game through the game's native
// start function, owns the object it returns, and calls these hooks on the main thread.
#pragma once

#include "engine/core/view.h"

namespace engine {

class Application {
public:
    Application() = default;
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Asked before the graphics context is created.
    virtual ContextAttributes contextAttributes() const { return {}; }
    // The engine has finished launching. Returns true to go on.
    virtual bool onLaunched() = 0;
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
};

}  // namespace engine
