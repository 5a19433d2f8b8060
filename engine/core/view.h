// The graphics view: the surface the game draws on (a window, or memory when headless). The host
// registers how views are made; the game asks for one with a title when the engine has none yet.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/canvas_fit.h"
#include "engine/core/geometry.h"

namespace engine {

class Renderer;

// Colour and buffer depths the game asks the platform for when the graphics context is made.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class View {
public:
    virtual ~View() = default;
    virtual const std::string& title() const = 0;
    virtual void setDesignResolution(Size size, FitPolicy policy) = 0;
    virtual Size designSize() const = 0;
    // The renderer that draws on this view; lives as long as the view.
    virtual Renderer& renderer() = 0;
};

using ViewFactory = std::function<std::shared_ptr<View>(const std::string& title)>;

}  // namespace engine
