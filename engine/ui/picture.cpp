// Pictures: whole pictures or atlas frames, drawn as one textured quad.
#include "engine/ui/picture.h"

#include "engine/core/log.h"
#include "engine/core/renderer.h"
#include "engine/engine.h"
#include "engine/services/pictures/sprite_frame_cache.h"
#include "engine/services/pictures/texture_cache.h"

namespace engine {

// Both corner lists start with the corner that shows the source's bottom-left and run
// counter-clockwise from there, so a new caller or a changed order must keep the source and the
// corners in step. The corners go through `toCanvas` one by one, which lets a turned or skewed
// node draw correctly.
void drawPicture(Renderer& renderer, PictureData& picture, const Rect& source, bool rotated,
                 const Rect& local, const Affine& toCanvas, Color tint) {
    // The texture is asked for with the renderer at each draw; when there is none, nothing is
    // drawn.
    Texture* texture = picture.texture(renderer);
    if (!texture) return;
    Vec2 bl = toCanvas.apply({local.x0, local.y0});
    Vec2 br = toCanvas.apply({local.x1, local.y0});
    Vec2 tr = toCanvas.apply({local.x1, local.y1});
    Vec2 tl = toCanvas.apply({local.x0, local.y1});
    if (!rotated) {
        Vec2 corners[4] = {bl, br, tr, tl};
        renderer.drawQuad(*texture, source, corners, tint);
        return;
    }
    // The frame is stored turned a quarter clockwise: the stored region's bottom-left, bottom-right,
    // top-right and top-left corners hold the frame's bottom-right, top-right, top-left and
    // bottom-left corners.
    Rect stored{source.x0, source.y0, source.x0 + source.height(), source.y0 + source.width()};
    // With `source` at (100, 50) and 30 x 10 in upright size, the stored region is 10 wide and 30
    // high: x 100 to 110, y 50 to 80. The list begins at `br` to undo the quarter turn.
    Vec2 corners[4] = {br, tr, tl, bl};
    renderer.drawQuad(*texture, stored, corners, tint);
}

std::shared_ptr<Picture> Picture::create(const std::string& file) {
    if (!Engine::exists()) {
        logTagged(LogPriority::Warn, "engine", "Picture %s: no engine", file.c_str());
        return nullptr;
    }
    return create(file, Engine::get().textures());
}

std::shared_ptr<Picture> Picture::create(const std::string& file, TextureCache& cache) {
    auto picture = std::make_shared<Picture>();
    // A failed load gives null here, while the two overloads below always return a node, if need
    // be an empty one.
    if (!picture->setFile(file, cache)) return nullptr;
    return picture;
}

std::shared_ptr<Picture> Picture::create(std::shared_ptr<PictureData> data) {
    auto picture = std::make_shared<Picture>();
    picture->setPicture(std::move(data));
    return picture;
}

std::shared_ptr<Picture> Picture::create(std::shared_ptr<const SpriteFrame> frame) {
    auto picture = std::make_shared<Picture>();
    picture->setSpriteFrame(std::move(frame));
    return picture;
}

Picture::Picture() = default;

bool Picture::setFile(const std::string& file) {
    if (!Engine::exists()) return false;
    return setFile(file, Engine::get().textures());
}

bool Picture::setFile(const std::string& file, TextureCache& cache) {
    std::shared_ptr<PictureData> cached = cache.get(file);
    // Returning before anything is assigned is what keeps the old picture, frame, name and size.
    if (!cached) return false;
    setPicture(std::move(cached));
    // Must follow setPicture, which puts the picture's own name here; the name asked for replaces
    // it.
    shownName_ = file;
    return true;
}

void Picture::setPicture(std::shared_ptr<PictureData> picture) {
    picture_ = std::move(picture);
    // A frame left over from before would make draw() cut the new picture by the old rectangle.
    frame_.reset();
    shownName_ = picture_ ? picture_->name() : std::string();
    setContentSizeFromContent(picture_ ? Size{float(picture_->width()), float(picture_->height())} : Size{});
}

void Picture::setSpriteFrame(std::shared_ptr<const SpriteFrame> frame) {
    frame_ = std::move(frame);
    // The frame's picture is held here too, so draw() tests one pointer for both kinds of content.
    picture_ = frame_ ? frame_->picture : nullptr;
    shownName_ = frame_ ? frame_->name : std::string();
    // The size comes from `sourceSize`, not from the frame's rectangle, so layout does not depend
    // on how much of the frame the atlas holds.
    setContentSizeFromContent(frame_ ? frame_->sourceSize : Size{});
}

bool Picture::onTouchBegan(const Touch& /*touch*/) {
    return takesTouches_;
}

void Picture::draw(Renderer& renderer, const Affine& toCanvas) {
    if (!picture_) return;
    if (frame_) {
        const SpriteFrame& f = *frame_;
        float w = f.rect.width(), h = f.rect.height();
        // The stored part is centred in the source size and then shifted by the offset. For a 100
        // x 80 source, a 60 x 40 rectangle and offset (5, -10), x0 is 20 + 5 = 25 and y0 is 20 -
        // 10 = 10, so the quad covers x 25 to 85 and y 10 to 50.
        float x0 = (f.sourceSize.width - w) / 2 + f.offset.x;
        float y0 = (f.sourceSize.height - h) / 2 + f.offset.y;
        drawPicture(renderer, *picture_, f.rect, f.rotated, Rect{x0, y0, x0 + w, y0 + h}, toCanvas, color_);
        return;
    }
    float w = float(picture_->width()), h = float(picture_->height());
    drawPicture(renderer, *picture_, Rect{0, 0, w, h}, false, Rect{0, 0, w, h}, toCanvas, color_);
}

std::optional<std::string> Picture::dumpPicture() const {
    if (shownName_.empty()) return std::nullopt;
    return shownName_;
}

}  // namespace engine
