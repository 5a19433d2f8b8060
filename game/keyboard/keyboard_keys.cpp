// Musical typing on an 85-key strip (see keyboard_keys.h).
#include "game/keyboard/keyboard_keys.h"

#include <algorithm>
#include <cmath>

#include "engine/core/canvas.h"
#include "game/keyboard/keyboard_layout.h"

namespace {
// White offset and blackness of each semitone above C.
struct Step {
    int white;
    bool black;
};
// A black key carries the index of the white key on its right, as in hasBlackKey: semitone 1 is
// black at offset 1. The last entry is the C an octave up.
constexpr Step kSteps[13] = {{0, false}, {1, true}, {1, false}, {2, true}, {2, false}, {3, false}, {4, true},
                             {4, false}, {5, true}, {5, false}, {6, true}, {6, false}, {7, false}};
}  // namespace

// `octave` is a white index, not an octave number, and must be a multiple of 7 for the pattern to
// fit.
std::optional<KeyboardWidget> typingKey(int octave, int semitone) {
    if (semitone < 0 || semitone > 12 || octave < 0) return std::nullopt;
    const Step step = kSteps[semitone];
    const int index = octave + step.white;
    if (index >= kWhiteKeys) return std::nullopt;
    return KeyboardWidget{step.black ? KeyboardPart::BlackKey : KeyboardPart::WhiteKey, index};
}

std::optional<KeyboardWidget> midiKey(int midiNote) {
    if (midiNote < 24 || midiNote > 108) return std::nullopt;
    const int fromC1 = midiNote - 24;
    // Note 61 is 37 semitones above C1: octave index 21, semitone 1, so the black key at 22.
    return typingKey(fromC1 / 12 * 7, fromC1 % 12);
}

int leftmostCInView(float stripX) {
    // Rounding up skips a key cut by the left edge; the floor of 0 covers a strip overshot to the
    // right.
    const int firstInView = std::max(0, static_cast<int>(std::ceil(-stripX / kWhiteKeyPitch)));
    // Rounds up to a multiple of 7: at -2304 the first whole key is 18, giving 21.
    return std::min(kHighestTypingOctave, (firstInView + 6) / 7 * 7);
}

bool octaveInView(int octave, float stripX) {
    const float left = kWhiteKeyPitch * static_cast<float>(octave) + stripX;
    return left >= 0.0f && left + 7 * kWhiteKeyPitch <= engine::kCanvasSize.width;
}

float stripXShowingOctave(int octave) {
    // C7 would need -5376 but stops at -5120, leaving its C at 256 on screen.
    return std::clamp(-kWhiteKeyPitch * static_cast<float>(octave), kStripLeftmost, 0.0f);
}
