// Push buttons: picture per state, pressed while a finger that came down on it is over it, click
// on release over it.
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/picture.h"

namespace engine {

// Loads up to three pictures, draws the one that fits the enabled and pressed state, and turns
// touches into handler calls. The touch methods record each finger in fingers_, and setFingerOver
// recounts pressedFingers_ from it; isPressed and shownPicture read that count, so the next draw
// follows by itself. A moving finger is tested with hitTest, which uses touchArea_ once that is
// set and the node's own test before.
std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled) {
    if (!Engine::exists()) {
        logTagged(LogPriority::Warn, "engine", "Button %s: no engine", normal.c_str());
        return nullptr;
    }
    return create(normal, pressed, disabled, Engine::get().textures());
}

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled, TextureCache& cache) {
    // Shared ownership is required: onTouchEnded and onTouchCancelled call shared_from_this().
    auto button = std::make_shared<Button>();
    button->setPictures(normal, pressed, disabled, cache);
    if (!button->normal_ && !button->pressed_ && !button->disabled_) {
        logTagged(LogPriority::Warn, "engine", "Button %s: no picture could be loaded", normal.c_str());
        return nullptr;
    }
    return button;
}

Button::Button() = default;

void Button::setPictureFiles(const std::string& normal, const std::string& pressed,
                             const std::string& disabled) {
    // Without an engine nothing changes, not even the stored file names.
    if (Engine::exists()) setPictures(normal, pressed, disabled, Engine::get().textures());
}

void Button::setPictures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                         TextureCache& cache) {
    normalFile_ = normal;
    pressedFile_ = pressed;
    disabledFile_ = disabled;
    normal_ = normal.empty() ? nullptr : cache.get(normal);
    pressed_ = pressed.empty() ? nullptr : cache.get(pressed);
    disabled_ = disabled.empty() ? nullptr : cache.get(disabled);
    // The first picture that loaded, in the order normal, pressed, disabled, gives the size: with
    // no normal picture and a pressed one of 80 by 40, the button is 80 by 40.
    PictureData* sizer = normal_ ? normal_.get() : pressed_ ? pressed_.get() : disabled_.get();
    setContentSizeFromContent(sizer ? Size{float(sizer->width()), float(sizer->height())} : Size{});
}

PictureData* Button::shownPicture() const {
    // A disabled button without a disabled picture falls through to the choices below.
    if (!isEnabled() && disabled_) return disabled_.get();
    if (isPressed() && pressed_) return pressed_.get();
    if (normal_) return normal_.get();
    return pressed_ ? pressed_.get() : disabled_.get();
}

void Button::draw(Renderer& renderer, const Affine& toCanvas) {
    PictureData* picture = shownPicture();
    if (!picture) return;
    // A state picture of another size is centred on the button.
    float w = float(picture->width()), h = float(picture->height());
    Size box = contentSize();
    // In a box 100 wide, a picture 80 wide starts at 10; one 120 wide starts at -10 and reaches
    // past both sides.
    float x0 = (box.width - w) / 2, y0 = (box.height - h) / 2;
    drawPicture(renderer, *picture, Rect{0, 0, w, h}, false, Rect{x0, y0, x0 + w, y0 + h}, toCanvas, Color{});
}

std::optional<std::string> Button::dumpPicture() const {
    if (normalFile_.empty()) return std::nullopt;
    return normalFile_;
}

void Button::setTouchAreaToOpaquePart() {
    if (!normal_) return;
    const Image& image = normal_->image();
    // The bounds start inside out, so the first visible pixel sets all four, and x1 still at -1
    // after the scan means there was none.
    int x0 = image.width, x1 = -1, y0 = image.height, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Pixels take four bytes with alpha last; even an alpha of 1 counts as visible.
            if (image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4 + 3] == 0)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) {
        // An empty rectangle, not an unset one: unset would make hitTest fall back to the whole
        // content box.
        touchArea_ = Rect{};  // fully clear: nothing to touch
        return;
    }
    // Rows of the image count from the top; local points from the bottom. The picture is drawn
    // centred in the content box.
    Size box = contentSize();
    float left = (box.width - float(image.width)) / 2, bottom = (box.height - float(image.height)) / 2;
    // The +1 makes right and top edges exclusive. For a 100 by 50 picture in a box of that size,
    // visible in columns 20 to 39 and rows 10 to 19, the area runs from 20 to 40 across and from
    // 30 to 40 up.
    touchArea_ = Rect{left + float(x0), bottom + float(image.height - 1 - y1), left + float(x1 + 1),
                      bottom + float(image.height - y0)};
}

bool Button::hitTest(Vec2 canvasPoint) const {
    if (!touchArea_) return Node::hitTest(canvasPoint);
    return touchArea_->width() > 0 && touchArea_->contains(toLocal(canvasPoint));
}

void Button::setFingerOver(int finger, bool over) {
    for (auto& [f, isOver] : fingers_) {
        if (f == finger) {
            isOver = over;
            break;
        }
    }
    // The recount runs even when the finger is not in the list; the ended, cancelled and dropped
    // paths need this after forget() has removed it.
    pressedFingers_ =
        int(std::count_if(fingers_.begin(), fingers_.end(), [](const auto& p) { return p.second; }));
}

bool Button::onTouchBegan(const Touch& touch) {
    fingers_.emplace_back(touch.finger, true);
    setFingerOver(touch.finger, true);
    ButtonTouchHandler handler = touch_;  // the handler may replace itself
    if (handler) handler(*this, TouchPhase::Began, touch);
    return true;
}

void Button::onTouchMoved(const Touch& touch) {
    // Sliding off releases the pressed look and sliding back restores it, since the finger stays
    // listed until its touch finishes.
    setFingerOver(touch.finger, hitTest(touch.point));
    ButtonTouchHandler handler = touch_;
    if (handler) handler(*this, TouchPhase::Moved, touch);
}

namespace {
void forget(std::vector<std::pair<int, bool>>& fingers, int finger) {
    fingers.erase(
        std::remove_if(fingers.begin(), fingers.end(), [&](const auto& p) { return p.first == finger; }),
        fingers.end());
}
}  // namespace

void Button::onTouchEnded(const Touch& touch) {
    // The finger goes before any handler runs, so a handler sees isPressed() as false unless
    // another finger still holds the button.
    forget(fingers_, touch.finger);
    setFingerOver(touch.finger, false);
    ButtonTouchHandler handler = touch_;
    // Both handlers are copied before either runs, so a touch handler that replaces the click
    // handler affects only later touches.
    ClickHandler click = click_;
    // Hold ourselves: either handler may remove this button from its parent.
    std::shared_ptr<Node> self = shared_from_this();
    if (handler) handler(*this, TouchPhase::Ended, touch);
    // No hit test is made here: a touch that must not click has to arrive as cancelled or dropped.
    if (click) click(*this);
}

void Button::onTouchCancelled(const Touch& touch) {
    forget(fingers_, touch.finger);
    setFingerOver(touch.finger, false);
    ButtonTouchHandler handler = touch_;
    std::shared_ptr<Node> self = shared_from_this();
    if (handler) handler(*this, TouchPhase::Cancelled, touch);
}

// Unlike a cancelled touch, a dropped one only updates the pressed state; no handler hears of it.
void Button::onTouchDropped(const Touch& touch) {
    forget(fingers_, touch.finger);
    setFingerOver(touch.finger, false);
}

}  // namespace engine
