// The free-play screen: two complete 85-key keyboards stacked one above the other, each moved
// along C1 ... C8 by its own arrows (the lower one also by a slider), and a back button to the menu.
// Nothing is scored or stored.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/core/touch.h"
#include "game/keyboard/keyboard_panel.h"
#include "game/keyboard/keyboard_typing.h"

namespace engine {
class Button;
class Picture;
class Slider;
}  // namespace engine

class Tanzoumoshi : public engine::Layer {
public:
    static std::shared_ptr<Tanzoumoshi> create();
    static std::shared_ptr<engine::Scene> createScene();

    Tanzoumoshi();
    bool init();

    // Which of the two keyboards a widget belongs to.
    enum class Keyboard { Lower, Upper };
    // The touch handler of all 170 keys and all eight arrow buttons.
    void touchEvent(Keyboard keyboard, engine::Button& widget, engine::TouchPhase eventType,
                    const engine::Touch& touch, KeyboardWidget role);
    // The back button: replaces the screen with a new main menu.
    void ToMainScene();

    engine::Slider* slider() const { return octaveSlider.get(); }
    engine::Picture* strip(Keyboard keyboard) const {
        return keyboard == Keyboard::Lower ? lowerStrip.get() : upperStrip.get();
    }
    engine::Picture* glideMark(Keyboard keyboard) const {
        return keyboard == Keyboard::Lower ? lowerGlideMark.get() : upperGlideMark.get();
    }
    int glideCount() const { return glideStep; }

    // Computer keys: musical typing plays the lower keyboard's playing octave (Shift: the upper
    // keyboard's), Z and X move that octave down and up, Escape is the back button. MIDI notes
    // 24 ... 108 play the lower keyboard's keys C1 ... C8.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;
    std::shared_ptr<engine::Node> noteTarget(int midiNote) override;
    void onKeyboardInUse(bool inUse) override;
    // The white index of the C of a keyboard's playing octave.
    int typingOctave(Keyboard keyboard);

private:
    void endGlides();
    void placeTypingLetters(Keyboard keyboard);

    // Children of this layer, kept for the touch handler (the layer's tree owns them too).
    std::shared_ptr<engine::Slider> octaveSlider;
    std::shared_ptr<engine::Picture> lowerStrip;
    std::shared_ptr<engine::Picture> upperStrip;
    // Shared by both keyboards: 1 while no glide is in progress.
    int glideStep;
    std::shared_ptr<engine::Picture> lowerGlideMark;
    std::shared_ptr<engine::Picture> upperGlideMark;
    engine::Size winSize;
    std::shared_ptr<engine::Button> backButton;
    // The computer keys of the lower and the upper keyboard.
    KeyboardTyping typing[2] = {KeyboardTyping(kFreePlayLowerKeyboard),
                                KeyboardTyping(kFreePlayUpperKeyboard)};
    bool keyboardInUse = false;
    KeyNotes keyNotes;
};
