// The score viewer: the chosen score's downloaded pages in a paged view across the upper part of
// the screen, turned by swipes, with one playable 85-key keyboard below and a list button back to
// the score list. The pages come from the session values quputupian and zhangshu.
#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/core/touch.h"
#include "game/keyboard/keyboard_panel.h"
#include "game/keyboard/keyboard_typing.h"

namespace engine {
class Button;
class PagedView;
class Picture;
class Slider;
}  // namespace engine

class GamePuzi : public engine::Layer {
public:
    static std::shared_ptr<GamePuzi> create();
    static std::shared_ptr<engine::Scene> createScene();

    // The list button's tag, and the tag of page 0 (page i is kFirstPageTag + i, its picture too).
    static constexpr int kListButtonTag = 999;
    static constexpr int kFirstPageTag = 10001;

    GamePuzi();
    bool init();

    // The touch handler of the 85 keys and the four arrow buttons.
    void touchEvent(engine::Button& widget, engine::TouchPhase eventType, const engine::Touch& touch,
                    KeyboardWidget role);
    // The list button: a short press animation, then the score list.
    void dongzuo();
    // Replaces the screen with a new score list, which reads the stored index again.
    void ToSelectPuzi();

    engine::PagedView* pages() const { return scorePages.get(); }
    engine::Slider* slider() const { return octaveSlider.get(); }
    engine::Picture* strip() const { return keyStrip.get(); }
    engine::Picture* glide() const { return glideMark.get(); }
    int glideCount() const { return glideStep; }

    // Computer keys: musical typing plays the keyboard's playing octave, Z and X move it, Escape is
    // the list button. MIDI notes 24 ... 108 play C1 ... C8.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;
    std::shared_ptr<engine::Node> noteTarget(int midiNote) override;
    void onKeyboardInUse(bool inUse) override;

private:
    engine::Size winSize;
    // Children of this layer, kept for the touch handler (the layer's tree owns them too).
    std::shared_ptr<engine::Picture> glideMark;
    int glideStep;
    std::shared_ptr<engine::PagedView> scorePages;
    std::shared_ptr<engine::Slider> octaveSlider;
    std::shared_ptr<engine::Picture> keyStrip;
    KeyboardTyping typing{kScoreViewerKeyboard};
    bool keyboardInUse = false;
    KeyNotes keyNotes;
};
