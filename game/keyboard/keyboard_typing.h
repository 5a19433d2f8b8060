// The computer keys of one 85-key strip: the playing octave (the octave at the leftmost C in view,
// until Z or X moves it), the key each musical-typing letter plays in it, and the 13 key letters
// shown on that octave while a computer keyboard is in use. One per keyboard of a screen; main
// thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/keyboard/keyboard_panel.h"

namespace engine {
class Node;
class Slider;
}  // namespace engine

class KeyboardTyping {
public:
    explicit KeyboardTyping(const KeyboardPanelParams& params) : params_(params) {}

    // The white index of the playing octave's C. It stays while its keys are in view; once the
    // arrows or the slider take it away, it is the leftmost C in view again.
    int octave(const engine::Node& strip);
    // The strip's key `semitone` (0 ... 12) above the playing octave's C, or null.
    std::shared_ptr<engine::Node> key(const engine::Node& strip, int semitone);
    // The strip's key of MIDI note `midiNote` (24 = C1 ... 108 = C8), or null.
    std::shared_ptr<engine::Node> midiKey(const engine::Node& strip, int midiNote) const;
    // Z (-1) or X (+1): the playing octave moves by one (within C1 ... C7); when it would leave the
    // view the strip scrolls to bring its C to the left edge, and `slider` (if any) follows.
    void moveOctave(engine::Node& strip, engine::Slider* slider, int octaves);
    // Puts the letters on the playing octave's keys, shown or hidden. The letters are made at the
    // first call with `shown`, so a strip played by touch alone keeps the children it was built with.
    void placeLetters(engine::Node& strip, bool shown);

private:
    std::shared_ptr<engine::Node> widget(const engine::Node& strip, KeyboardWidget key) const;

    const KeyboardPanelParams& params_;
    int octave_ = -1;
    std::vector<std::shared_ptr<engine::Node>> letters_;
};
