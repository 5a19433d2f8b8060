// A push button: a normal, a pressed and an optional disabled picture. It shows the pressed picture
// while a finger that came down on it is over it; a click is a finger lifted over the button it
// came down on. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/widget.h"

namespace engine {

class PictureData;
class TextureCache;
class Button;

using ClickHandler = std::function<void(Button& button)>;
// Every phase of every touch the button takes; `touch` carries the start and current canvas points.
using ButtonTouchHandler = std::function<void(Button& button, TouchPhase phase, const Touch& touch)>;

class Button : public Widget {
public:
    // Picture file names (package paths); `disabled` may be empty. Pictures that fail to load are
    // logged and left out; the button's size comes from the normal picture, else the pressed, else
    // the disabled one. Null only when none of them loads. The second form takes the cache (tests).
    static std::shared_ptr<Button> create(const std::string& normal, const std::string& pressed,
                                          const std::string& disabled = "");
    static std::shared_ptr<Button> create(const std::string& normal, const std::string& pressed,
                                          const std::string& disabled, TextureCache& cache);

    Button();
    const char* kind() const override { return "Button"; }

    void setClickHandler(ClickHandler handler) { click_ = std::move(handler); }
    // Called for began, moved, ended and cancelled, before the click handler on ended.
    void setTouchHandler(ButtonTouchHandler handler) { touch_ = std::move(handler); }

    // Limits touches to the part of the normal picture that is not fully transparent (its bounding
    // box), so a picture with clear margins does not take touches meant for what lies beside it.
    // Without it the whole content box takes touches.
    void setTouchAreaToOpaquePart();
    bool hitTest(Vec2 canvasPoint) const override;

    // True while a finger that came down on the button is over it.
    bool isPressed() const { return pressedFingers_ > 0; }

    const std::string& normalFile() const { return normalFile_; }
    const std::string& pressedFile() const { return pressedFile_; }
    const std::string& disabledFile() const { return disabledFile_; }

    // Shows other pictures from now on (a switch turned over), read as create() reads them; the
    // size follows the new pictures. Main thread.
    void setPictureFiles(const std::string& normal, const std::string& pressed,
                         const std::string& disabled = "");

    void draw(Renderer& renderer, const Affine& toCanvas) override;
    std::optional<std::string> dumpPicture() const override;

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    void onTouchDropped(const Touch& touch) override;

private:
    void setPictures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                     TextureCache& cache);
    void setFingerOver(int finger, bool over);
    PictureData* shownPicture() const;

    std::string normalFile_, pressedFile_, disabledFile_;
    std::shared_ptr<PictureData> normal_, pressed_, disabled_;
    ClickHandler click_;
    ButtonTouchHandler touch_;
    // Fingers currently down on this button, and whether each is over it.
    std::vector<std::pair<int, bool>> fingers_;
    int pressedFingers_ = 0;
    std::optional<Rect> touchArea_;  // local points; unset: the content box
};

}  // namespace engine
