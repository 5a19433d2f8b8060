// The SDL window, its fullscreen switch and the mapping of window coordinates to canvas points.
#include "engine/backend/sdl/sdl_window_view.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

// Sizes a window to the desktop, gives it a renderer and turns window positions into canvas
// points. create() hands the window to the view before making the renderer, so either both exist
// or the caller gets null. The fit policy is kept here for toCanvas() and passed to the renderer
// for drawing, so the two must change together.
SdlWindowView::SdlWindowView(std::string title, SDL_Window* window)
    : title_(std::move(title)), window_(window) {}

std::shared_ptr<SdlWindowView> SdlWindowView::create(const std::string& title, bool vsync,
                                                     std::string& error) {
    int width = kCanvasWidth, height = kCanvasHeight;
    SDL_Rect usable{};
    // On a 1366 x 728 usable area the factors are 0.96 and 0.91, so fit is 0.91 and the window
    // 1164 x 655. If the query fails, the full canvas size stays.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Leave room for the window frame on a small desktop.
        double fit = std::min({1.0, 0.9 * usable.w / width, 0.9 * usable.h / height});
        width = std::max(320, static_cast<int>(width * fit));
        height = std::max(180, static_cast<int>(height * fit));
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    std::shared_ptr<SdlWindowView> view(new SdlWindowView(title, window));
    view->renderer_ = SdlRenderer::createForWindow(window, vsync, error);
    if (!view->renderer_) return nullptr;  // the destructor closes the window
    return view;
}

SdlWindowView::~SdlWindowView() {
    // The renderer must go before its window; left to member destruction, it would go after
    // SDL_DestroyWindow.
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
}

void SdlWindowView::setDesignResolution(Size size, FitPolicy policy) {
    design_ = size;
    policy_ = policy;
    renderer_->setFitPolicy(policy);
}

bool SdlWindowView::isFullscreen() const {
    // SDL's desktop flag includes the plain fullscreen bit, so either mode counts.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool SdlWindowView::toggleFullscreen(std::string& error) {
    if (SDL_SetWindowFullscreen(window_, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        return true;
    error = SDL_GetError();
    return false;
}

unsigned SdlWindowView::windowId() const {
    return SDL_GetWindowID(window_);
}

Vec2 SdlWindowView::toCanvas(float windowX, float windowY) const {
    int w = 0, h = 0;
    // Size in points, not pixels, to match windowX and windowY on high-DPI displays.
    SDL_GetWindowSize(window_, &w, &h);
    return surfaceToCanvas({windowX, windowY}, policy_, w, h, design_);
}

}  // namespace engine
