// A view without a window: a title, a design resolution and SDL's software renderer drawing into memory.
#include "engine/backend/sdl/sdl_surface_view.h"

namespace engine {

SdlSurfaceView::SdlSurfaceView(std::string title, std::unique_ptr<SdlRenderer> renderer)
    : title_(std::move(title)), renderer_(std::move(renderer)) {}

std::shared_ptr<SdlSurfaceView> SdlSurfaceView::create(const std::string& title, std::string& error) {
    auto renderer = SdlRenderer::createSoftware(error);
    if (!renderer) return nullptr;
    return std::shared_ptr<SdlSurfaceView>(new SdlSurfaceView(title, std::move(renderer)));
}

void SdlSurfaceView::setDesignResolution(Size size, FitPolicy) {
    // The canvas in memory is the design size already: exact fit maps it one to one.
    design_ = size;
}

}  // namespace engine
