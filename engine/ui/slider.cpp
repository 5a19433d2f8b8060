// Sliders: value clamping, the finger-to-percentage mapping along the bar, and drawing the bar, its
// progress part and the thumb.
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/picture.h"

namespace engine {

namespace {
std::shared_ptr<PictureData> load(const std::string& file, TextureCache& cache) {
    // An empty name means the picture is not wanted, so it gives null without a warning.
    if (file.empty()) return nullptr;
    std::shared_ptr<PictureData> picture = cache.get(file);
    if (!picture)
        logTagged(LogPriority::Warn, "engine", "Slider: picture %s could not be loaded", file.c_str());
    return picture;
}
}  // namespace

std::shared_ptr<Slider> Slider::create(const std::string& bar, const std::string& progressBar,
                                       const std::string& thumbNormal, const std::string& thumbPressed,
                                       const std::string& thumbDisabled) {
    if (!Engine::exists()) {
        logTagged(LogPriority::Warn, "engine", "Slider %s: no engine", bar.c_str());
        return nullptr;
    }
    return create(bar, progressBar, thumbNormal, thumbPressed, thumbDisabled, Engine::get().textures());
}

std::shared_ptr<Slider> Slider::create(const std::string& bar, const std::string& progressBar,
                                       const std::string& thumbNormal, const std::string& thumbPressed,
                                       const std::string& thumbDisabled, TextureCache& cache) {
    auto slider = std::make_shared<Slider>();
    // Kept apart from the loaded picture, so dumpPicture() still names the bar when its file could
    // not be loaded.
    slider->barFile_ = bar;
    slider->bar_ = load(bar, cache);
    slider->progress_ = load(progressBar, cache);
    slider->thumbNormal_ = load(thumbNormal, cache);
    slider->thumbPressed_ = load(thumbPressed, cache);
    slider->thumbDisabled_ = load(thumbDisabled, cache);
    // Without a bar the progress picture sets the size; without either the size is zero, and
    // percentAt() then keeps the present value.
    PictureData* sizer = slider->bar_ ? slider->bar_.get() : slider->progress_.get();
    slider->setContentSizeFromContent(sizer ? Size{float(sizer->width()), float(sizer->height())} : Size{});
    return slider;
}

Slider::Slider() = default;

int Slider::clampPercent(int percent) {
    return std::clamp(percent, 0, 100);
}

// The disabled picture is never measured and the pressed one only stands in for a missing normal
// one, so the touch area does not change with the slider's state.
Size Slider::thumbSize() const {
    PictureData* thumb = thumbNormal_ ? thumbNormal_.get() : thumbPressed_.get();
    return thumb ? Size{float(thumb->width()), float(thumb->height())} : Size{};
}

int Slider::percentAt(Vec2 canvasPoint) const {
    float width = contentSize().width;
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (!(width > 0)) return percent_;
    double fraction = double(toLocal(canvasPoint).x) / double(width);
    // A NaN would pass through the clamp and reach lround, whose result for it is unspecified.
    if (!std::isfinite(fraction)) return percent_;
    // On a bar 300 wide, x = 100 gives 33, x = 200 gives 67 and x = -20 gives 0.
    return clampPercent(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0)));
}

bool Slider::hitTest(Vec2 canvasPoint) const {
    Size box = contentSize();
    Size thumb = thumbSize();
    Vec2 local = toLocal(canvasPoint);
    // The area is centred on the bar's middle line, as the thumb is drawn. A 200 x 10 bar with a
    // 30 x 40 thumb takes x from -15 to 215 and y from -15 to 25.
    float halfHeight = std::max(box.height, thumb.height) / 2;
    float middle = box.height / 2;
    return local.x >= -thumb.width / 2 && local.x <= box.width + thumb.width / 2 &&
           local.y >= middle - halfHeight && local.y <= middle + halfHeight;
}

// The value is stored before the handler runs, so the handler reads the new one from percent().
// `always` reports a touch that leaves the value as it was.
void Slider::follow(const Touch& touch, bool always) {
    int next = percentAt(touch.point);
    bool changed = next != percent_;
    percent_ = next;
    if (!always && !changed) return;
    PercentChangedHandler handler = changed_;  // the handler may replace itself
    // Holds the slider alive through the call, even if the handler drops the last other reference
    // to it. The slider must therefore be owned by a shared_ptr.
    std::shared_ptr<Node> self = shared_from_this();
    if (handler) handler(*this, percent_);
}

void Slider::release() {
    // Stopping at zero keeps an unmatched release from making the count negative, which would hide
    // the next finger from isThumbPressed().
    fingers_ = std::max(0, fingers_ - 1);
}

bool Slider::onTouchBegan(const Touch& touch) {
    // Counted before follow(), so the handler already sees the thumb as pressed.
    ++fingers_;
    follow(touch, true);
    return true;
}

void Slider::onTouchMoved(const Touch& touch) {
    follow(touch, false);
}

void Slider::onTouchEnded(const Touch& touch) {
    // The lifting point still counts as a move, and it is applied while the finger is counted, so
    // the handler sees a pressed thumb.
    follow(touch, false);
    release();
}

// The touch's point is not followed here: the value stays where the last move left it and nothing
// is reported.
void Slider::onTouchCancelled(const Touch&) {
    release();
}

void Slider::onTouchDropped(const Touch&) {
    release();
}

void Slider::draw(Renderer& renderer, const Affine& toCanvas) {
    Size box = contentSize();
    float fraction = float(percent_) / 100.0f;
    if (bar_) {
        float w = float(bar_->width()), h = float(bar_->height());
        drawPicture(renderer, *bar_, Rect{0, 0, w, h}, false, Rect{0, 0, box.width, box.height}, toCanvas,
                    Color{});
    }
    // Source and target are cut by the same fraction, so the progress picture is uncovered rather
    // than squeezed: at 25 percent the left quarter of its pixels fills the left quarter of the
    // bar. At zero the empty quad is skipped.
    if (progress_ && fraction > 0) {
        float w = float(progress_->width()), h = float(progress_->height());
        drawPicture(renderer, *progress_, Rect{0, 0, w * fraction, h}, false,
                    Rect{0, 0, box.width * fraction, box.height}, toCanvas, Color{});
    }
    PictureData* thumb = thumbNormal_.get();
    // Disabled goes before pressed. A disabled slider without its own picture falls through to the
    // pressed or the normal thumb.
    if (!isEnabled() && thumbDisabled_)
        thumb = thumbDisabled_.get();
    else if (isThumbPressed() && thumbPressed_)
        thumb = thumbPressed_.get();
    // Falls back in the same order as thumbSize(), so a thumb that is drawn from the pressed
    // picture alone can also be touched.
    if (!thumb) thumb = thumbPressed_.get();
    if (!thumb) return;
    float w = float(thumb->width()), h = float(thumb->height());
    // The thumb's centre runs from one end of the bar to the other, so half of it hangs over at 0
    // and at 100 percent; hitTest() widens the bar by that half.
    float cx = box.width * fraction, cy = box.height / 2;
    drawPicture(renderer, *thumb, Rect{0, 0, w, h}, false,
                Rect{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}, toCanvas, Color{});
}

std::optional<std::string> Slider::dumpPicture() const {
    if (barFile_.empty()) return std::nullopt;
    return barFile_;
}

void Slider::dumpFields(std::string& out) const {
    out += ", \"value\": " + std::to_string(percent_);
}

}  // namespace engine
