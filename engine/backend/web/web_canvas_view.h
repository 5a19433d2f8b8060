// The graphics view of the browser build: the page's canvas element, drawn with WebGL. The page's
// style lays the canvas on the window with its proportions kept; touch and mouse positions arrive
// in CSS pixels of the element and are turned into canvas points here. Main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/web/web_renderer.h"
#include "engine/core/view.h"

namespace engine {

class WebCanvasView : public View {
public:
    // The view on the canvas element named by the CSS selector `canvas`. Null, with `error` set,
    // when the browser gives no WebGL context.
    static std::shared_ptr<WebCanvasView> create(const std::string& title, const std::string& canvas,
                                                 std::string& error);

    const std::string& title() const override { return title_; }
    void setDesignResolution(Size size, FitPolicy policy) override;
    Size designSize() const override { return design_; }
    Renderer& renderer() override { return *renderer_; }

    // A point in CSS pixels of the canvas element (origin top-left) as canvas points.
    Vec2 toCanvas(double cssX, double cssY) const;

private:
    WebCanvasView(std::string title, std::string canvas, std::unique_ptr<WebRenderer> renderer);
    std::string title_;
    std::string canvas_;
    Size design_ = kCanvasSize;
    std::unique_ptr<WebRenderer> renderer_;
};

}  // namespace engine
