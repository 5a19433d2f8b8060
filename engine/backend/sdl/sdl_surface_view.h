// A view without a window, for headless runs: the game draws with SDL's software renderer into a
// 1280 x 720 surface in memory, which the host reads back for screenshots. Main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/view.h"

namespace engine {

class SdlSurfaceView : public View {
public:
    // Null (and `error` set) when the software renderer cannot be made.
    static std::shared_ptr<SdlSurfaceView> create(const std::string& title, std::string& error);

    const std::string& title() const override { return title_; }
    void setDesignResolution(Size size, FitPolicy policy) override;
    Size designSize() const override { return design_; }
    Renderer& renderer() override { return *renderer_; }

private:
    SdlSurfaceView(std::string title, std::unique_ptr<SdlRenderer> renderer);

    std::string title_;
    Size design_ = kCanvasSize;
    std::unique_ptr<SdlRenderer> renderer_;
};

}  // namespace engine
