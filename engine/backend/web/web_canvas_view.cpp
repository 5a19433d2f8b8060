// The canvas element as the game's view; see web_canvas_view.h.
#include "engine/backend/web/web_canvas_view.h"

#include <emscripten/html5.h>

#include "engine/core/canvas.h"
#include "engine/core/canvas_fit.h"

namespace engine {

WebCanvasView::WebCanvasView(std::string title, std::string canvas, std::unique_ptr<WebRenderer> renderer)
    : title_(std::move(title)), canvas_(std::move(canvas)), renderer_(std::move(renderer)) {}

std::shared_ptr<WebCanvasView> WebCanvasView::create(const std::string& title, const std::string& canvas,
                                                     std::string& error) {
    auto renderer = WebRenderer::create(canvas, error);
    if (!renderer) return nullptr;
    emscripten_set_window_title(title.c_str());
    return std::shared_ptr<WebCanvasView>(new WebCanvasView(title, canvas, std::move(renderer)));
}

void WebCanvasView::setDesignResolution(Size size, FitPolicy) {
    // The drawing buffer is the design size already; the page keeps its proportions on screen.
    design_ = size;
}

Vec2 WebCanvasView::toCanvas(double cssX, double cssY) const {
    double w = 0.0, h = 0.0;
    emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
    if (w <= 0.0 || h <= 0.0) return {static_cast<float>(cssX), static_cast<float>(kCanvasHeight - cssY)};
    // The element has the canvas's proportions: an exact fit over it is the element's own scale.
    return surfaceToCanvas({static_cast<float>(cssX), static_cast<float>(cssY)}, FitPolicy::ExactFit,
                           static_cast<int>(w), static_cast<int>(h), kCanvasSize);
}

}  // namespace engine
