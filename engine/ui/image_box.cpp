// Image boxes: one picture drawn over the whole box, at its own size or stretched to a given one.
#include "engine/ui/image_box.h"

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/picture.h"

namespace engine {

// Shows one picture stretched over the node's content box. Loading, replacing the picture and
// changing the size mode all end in fit(), which alone sets the content size, from the picture or
// from fixed_. draw() then maps the whole picture onto that box, so the two modes need no separate
// drawing code.
std::shared_ptr<ImageBox> ImageBox::create(const std::string& file, Source source) {
    auto box = std::make_shared<ImageBox>();
    if (!Engine::exists()) {
        logTagged(LogPriority::Warn, "engine", "ImageBox %s: no engine", file.c_str());
        return box;
    }
    box->setFile(file, source, Engine::get().textures());
    return box;
}

std::shared_ptr<ImageBox> ImageBox::create(const std::string& file, Source source, TextureCache& cache) {
    auto box = std::make_shared<ImageBox>();
    box->setFile(file, source, cache);
    return box;
}

ImageBox::ImageBox() = default;

bool ImageBox::setFile(const std::string& file, Source source, TextureCache& cache) {
    file_ = file;
    // A failed load replaces the former picture with null, while file_ keeps the requested name.
    setPicture(source == Source::Cached ? cache.get(file) : cache.readUncached(file));
    return picture_ != nullptr;
}

void ImageBox::setPicture(std::shared_ptr<PictureData> picture) {
    picture_ = std::move(picture);
    fit();
}

void ImageBox::setSizeAdaptation(bool on) {
    adapt_ = on;
    fit();
}

void ImageBox::setSize(Size size) {
    fixed_ = size;
    // Must come before fit(), which would otherwise take the picture's size. A 64 by 64 picture
    // after setSize of 200 by 50 is drawn 200 by 50.
    adapt_ = false;
    fit();
}

void ImageBox::fit() {
    // fixed_ starts at zero, so turning adaptation off before any setSize() gives an empty box,
    // which draws nothing.
    if (!adapt_)
        setContentSize(fixed_);
    else
        setContentSize(picture_ ? Size{float(picture_->width()), float(picture_->height())} : Size{});
}

void ImageBox::draw(Renderer& renderer, const Affine& toCanvas) {
    if (!picture_) return;
    Size box = contentSize();
    if (box.width <= 0 || box.height <= 0) return;
    Rect source{0, 0, float(picture_->width()), float(picture_->height())};
    drawPicture(renderer, *picture_, source, false, Rect{0, 0, box.width, box.height}, toCanvas, Color{});
}

std::optional<std::string> ImageBox::dumpPicture() const {
    if (file_.empty()) return std::nullopt;
    return file_;
}

}  // namespace engine
