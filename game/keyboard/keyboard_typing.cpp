// One strip's playing octave, its keys and its key letters (see keyboard_typing.h).
#include "game/keyboard/keyboard_typing.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/app/computer_keys.h"
#include "game/keyboard/keyboard_arithmetic.h"
#include "game/keyboard/keyboard_keys.h"

namespace {
// The letters lie above the note labels and markers (depth 101 ... 102) of the strip.
constexpr int kLetterDepth = 103;
constexpr float kLetterSize = 26;
}  // namespace

std::shared_ptr<engine::Node> KeyboardTyping::widget(const engine::Node& strip, KeyboardWidget key) const {
    const int first = key.part == KeyboardPart::WhiteKey ? params_.whiteKeyTag : params_.blackKeyTag;
    return strip.childByTag(first + key.index);
}

int KeyboardTyping::octave(const engine::Node& strip) {
    const float x = strip.position().x;
    if (octave_ < 0 || !octaveInView(octave_, x)) octave_ = leftmostCInView(x);
    return octave_;
}

std::shared_ptr<engine::Node> KeyboardTyping::key(const engine::Node& strip, int semitone) {
    const std::optional<KeyboardWidget> found = typingKey(octave(strip), semitone);
    return found ? widget(strip, *found) : nullptr;
}

std::shared_ptr<engine::Node> KeyboardTyping::midiKey(const engine::Node& strip, int midiNote) const {
    const std::optional<KeyboardWidget> found = ::midiKey(midiNote);
    return found ? widget(strip, *found) : nullptr;
}

void KeyboardTyping::moveOctave(engine::Node& strip, engine::Slider* slider, int octaves) {
    octave_ = std::clamp(octave(strip) + 7 * octaves, kLowestTypingOctave, kHighestTypingOctave);
    if (octaveInView(octave_, strip.position().x)) return;
    strip.setPosition(stripXShowingOctave(octave_), 0);
    // The slider shows where the strip went, as after an arrow (0 % is x 0, 100 % is x -5120).
    if (slider) slider->setPercent(percentForStripX(strip.position().x));
}

void KeyboardTyping::placeLetters(engine::Node& strip, bool shown) {
    if (letters_.empty()) {
        if (!shown) return;
        for (int semitone = 0; semitone <= 12; ++semitone) {
            auto letter = engine::Label::create(musicalTypingKey(semitone), "", kLetterSize);
            strip.addChild(letter, kLetterDepth);
            letters_.push_back(letter);
        }
    }
    const int first = octave(strip);
    for (int semitone = 0; semitone <= 12; ++semitone) {
        engine::Label& letter = static_cast<engine::Label&>(*letters_[static_cast<std::size_t>(semitone)]);
        const std::optional<KeyboardWidget> found = typingKey(first, semitone);
        std::shared_ptr<engine::Node> key = found ? widget(strip, *found) : nullptr;
        letter.setVisible(shown && key);
        if (!key) continue;
        // High on a white key (under the black keys' ends, above its note label), low on a black one.
        const engine::Rect box = key->boundingBox();
        const bool black = found->part == KeyboardPart::BlackKey;
        letter.setPosition((box.x0 + box.x1) / 2, black ? box.y0 + 40 : box.y0 + 100);
        letter.setTextColor(black ? engine::Color{255, 255, 255, 255} : engine::Color{40, 40, 40, 255});
    }
}
