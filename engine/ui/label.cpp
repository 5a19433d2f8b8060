// Text labels: rendered through the font renderer whenever text or style changes.
#include "engine/ui/label.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"
#include "engine/ui/picture.h"

namespace engine {

// Turns text and style into a picture once, then draws that picture until something changes.
// Setters that affect the pixels or the box call render(), which rebuilds rendered_ and the
// content size; draw() only places the result inside the box. The font renderer is held by
// reference, so it must outlive the label.
std::shared_ptr<Label> Label::create(const std::string& text, const std::string& fontFile, float pointSize) {
    Engine& e = Engine::get();
    return create(text, fontFile, pointSize, e.fonts(), &e.files());
}

std::shared_ptr<Label> Label::create(const std::string& text, const std::string& fontFile, float pointSize,
                                     FontRenderer& fonts, const Files* files) {
    auto label = std::make_shared<Label>(fonts, files);
    label->text_ = text;
    label->fontFile_ = fontFile;
    label->pointSize_ = pointSize;
    label->render();
    return label;
}

Label::Label(FontRenderer& fonts, const Files* files) : fonts_(fonts), files_(files) {}

void Label::setText(const std::string& text) {
    // An unchanged text returns early because render() builds a whole new picture each time.
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == fontFile_) return;
    fontFile_ = fontFile;
    render();
}

void Label::setFontSize(float pointSize) {
    if (pointSize == pointSize_) return;
    pointSize_ = pointSize;
    render();
}

// The colour is part of the rendered pixels, not a tint applied in draw(), so a change needs a new
// picture.
void Label::setTextColor(Color color) {
    if (color == color_) return;
    color_ = color;
    render();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    render();
}

void Label::setVerticalAlignment(VerticalAlign align) {
    // Only draw() reads this, so nothing has to be rendered again.
    valign_ = align;
}

void Label::setDimensions(Size size) {
    dimensions_ = size;
    render();
}

void Label::render() {
    // Dropped first, so an empty text or a failed rendering leaves no old picture on show.
    rendered_.reset();
    if (!text_.empty()) {
        std::string font;
        if (!fontFile_.empty()) {
            font = files_ ? files_->resolve(fontFile_) : fontFile_;
            // A name that does not resolve to a file is handed to the font renderer as it stands.
            if (font.empty()) font = fontFile_;
        }
        // Zero, negative and non-finite sizes become 12; others are rounded, so 12.5 gives 13. A
        // size of 0.3 rounds to 0 and is raised to 1 below.
        int size = pointSize_ > 0 && std::isfinite(pointSize_) ? int(std::lround(pointSize_)) : 12;
        if (size < 1) size = 1;
        Image image = fonts_.render(font, size, text_, color_, align_);
        if (!image.empty()) rendered_ = PictureData::create("text:" + text_, std::move(image));
    }
    Size own = rendered_ ? Size{float(rendered_->width()), float(rendered_->height())} : Size{};
    // One positive side is enough for the given dimensions to be taken whole: 200 by 0 makes a box
    // of height 0, not of the text's height.
    bool fixed = dimensions_.width > 0 || dimensions_.height > 0;
    setContentSizeFromContent(fixed ? dimensions_ : own);
}

void Label::draw(Renderer& renderer, const Affine& toCanvas) {
    if (!rendered_) return;
    float w = float(rendered_->width()), h = float(rendered_->height());
    Size box = contentSize();
    float x0 = 0, y0 = 0;
    // The same alignment also went into the rendering; here it places the finished picture in the
    // box. Left and bottom are the zero defaults, as y grows upwards: in a box 40 high, a text 16
    // high starts at 24 for top and 12 for centre.
    if (align_ == TextAlign::Center) x0 = (box.width - w) / 2;
    if (align_ == TextAlign::Right) x0 = box.width - w;
    if (valign_ == VerticalAlign::Top) y0 = box.height - h;
    if (valign_ == VerticalAlign::Center) y0 = (box.height - h) / 2;
    drawPicture(renderer, *rendered_, Rect{0, 0, w, h}, false, Rect{x0, y0, x0 + w, y0 + h}, toCanvas,
                Color{});
}

}  // namespace engine
