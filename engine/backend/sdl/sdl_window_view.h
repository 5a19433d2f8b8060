// The window view: a resizable SDL window showing the 1280 x 720 canvas under the game's fit policy
// (whole with bars beside it, or stretched over the whole window), and fullscreen on request. Main
// thread.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/view.h"

struct SDL_Window;

namespace engine {

class SdlWindowView : public View {
public:
    // Opens the window titled `title`, 1280 x 720 or the largest 16:9 size that fits the desktop.
    // SDL video must be initialised. Null (and `error` set) on failure.
    static std::shared_ptr<SdlWindowView> create(const std::string& title, bool vsync, std::string& error);
    ~SdlWindowView() override;
    SdlWindowView(const SdlWindowView&) = delete;
    SdlWindowView& operator=(const SdlWindowView&) = delete;

    const std::string& title() const override { return title_; }
    void setDesignResolution(Size size, FitPolicy policy) override;
    Size designSize() const override { return design_; }
    Renderer& renderer() override { return *renderer_; }

    SDL_Window* window() const { return window_; }
    unsigned windowId() const;
    bool vsync() const { return renderer_->vsync(); }
    FitPolicy fitPolicy() const { return policy_; }

    // Fullscreen on the desktop's own resolution, or back to the window it was. False (and `error`
    // set) when the system refuses.
    bool toggleFullscreen(std::string& error);
    bool isFullscreen() const;

    // A point in window coordinates (SDL's points, origin top-left) as canvas points (origin
    // bottom-left); a point on a bar lies outside the canvas.
    Vec2 toCanvas(float windowX, float windowY) const;

private:
    SdlWindowView(std::string title, SDL_Window* window);

    std::string title_;
    Size design_ = kCanvasSize;
    FitPolicy policy_ = FitPolicy::ExactFit;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

}  // namespace engine
