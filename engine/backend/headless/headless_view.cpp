// The headless view: a title, a design resolution and a software renderer in memory.
#include "engine/backend/headless/headless_view.h"

namespace engine {

HeadlessView::HeadlessView(std::string title, std::unique_ptr<SdlRenderer> renderer)
    : title_(std::move(title)), renderer_(std::move(renderer)) {}

std::shared_ptr<HeadlessView> HeadlessView::create(const std::string& title, std::string& error) {
    auto renderer = SdlRenderer::createSoftware(error);
    if (!renderer) return nullptr;
    return std::shared_ptr<HeadlessView>(new HeadlessView(title, std::move(renderer)));
}

void HeadlessView::setDesignResolution(Size size, FitPolicy) {
    // The canvas in memory is the design size already: exact fit maps it one to one.
    design_ = size;
}

}  // namespace engine
