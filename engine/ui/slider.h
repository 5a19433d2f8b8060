// A horizontal slider: a bar, a progress bar over it up to the thumb, and a thumb (normal, pressed
// and optional disabled pictures). Its value is an integer percentage, always 0 ... 100. A finger
// that comes down on the bar or the thumb moves the thumb to itself and drags it; only those moves
// by the player are reported, never a value set by the program. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/widget.h"

namespace engine {

class PictureData;
class TextureCache;
class Slider;

// Called with the new percentage after the player touched or dragged the slider.
using PercentChangedHandler = std::function<void(Slider& slider, int percent)>;

class Slider : public Widget {
public:
    // Picture file names (package paths); `thumbDisabled` may be empty. The slider's size is the
    // bar's. Pictures that fail to load are logged and left out (the slider still works, unseen).
    // The second form takes the cache explicitly (tests).
    static std::shared_ptr<Slider> create(const std::string& bar, const std::string& progressBar,
                                          const std::string& thumbNormal, const std::string& thumbPressed,
                                          const std::string& thumbDisabled = "");
    static std::shared_ptr<Slider> create(const std::string& bar, const std::string& progressBar,
                                          const std::string& thumbNormal, const std::string& thumbPressed,
                                          const std::string& thumbDisabled, TextureCache& cache);

    Slider();
    const char* kind() const override { return "Slider"; }

    // Any integer is clamped to 0 ... 100. Setting it from code reports nothing.
    static int clampPercent(int percent);
    void setPercent(int percent) { percent_ = clampPercent(percent); }
    int percent() const { return percent_; }

    // Reported when a finger comes down on the slider (even if the value stays the same: the
    // player has touched it) and on every drag that changes the value.
    void setPercentChangedHandler(PercentChangedHandler handler) { changed_ = std::move(handler); }

    // True while a finger holds the thumb.
    bool isThumbPressed() const { return fingers_ > 0; }

    // The percentage a finger at `canvasPoint` selects: its place along the bar, rounded, clamped.
    int percentAt(Vec2 canvasPoint) const;

    void draw(Renderer& renderer, const Affine& toCanvas) override;
    std::optional<std::string> dumpPicture() const override;
    void dumpFields(std::string& out) const override;

    // The bar, widened and heightened to the thumb so that the thumb is touchable at both ends.
    bool hitTest(Vec2 canvasPoint) const override;
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void onTouchDropped(const Touch& touch) override;

private:
    void follow(const Touch& touch, bool always);
    void release();
    Size thumbSize() const;

    std::string barFile_;
    std::shared_ptr<PictureData> bar_, progress_, thumbNormal_, thumbPressed_, thumbDisabled_;
    PercentChangedHandler changed_;
    int percent_ = 0;
    int fingers_ = 0;
};

}  // namespace engine
