// Computer keys on an 85-key strip: which key a musical-typing letter plays in the playing octave,
// where that octave starts (the leftmost C in view) and where the strip goes to keep it in view
// when Z and X move it.
#pragma once

#include <optional>

#include "game/keyboard/keyboard_panel.h"

// The white index of the C of each octave that computer keys can play: C1 (0) ... C7 (42); the
// octave at C7 reaches C8 with K.
inline constexpr int kLowestTypingOctave = 0;
inline constexpr int kHighestTypingOctave = 42;

// The key `semitone` (0 ... 12) above the C at white index `octave`: a white key by its index, a
// black key by the white index it stands at. Nothing beyond C8 or outside 0 ... 12.
std::optional<KeyboardWidget> typingKey(int octave, int semitone);

// The key MIDI note `midiNote` plays on a strip (24 = white key 0, C1 ... 108 = white key 49, C8),
// or nothing outside 24 ... 108.
std::optional<KeyboardWidget> midiKey(int midiNote);

// The white index of the leftmost C whose key lies wholly in view with the strip at `stripX`
// (at most C7).
int leftmostCInView(float stripX);

// Whether C ... B of the octave at `octave` lie wholly in view with the strip at `stripX`.
bool octaveInView(int octave, float stripX);

// The strip's x that brings the octave at `octave` to the left edge, as far as the strip goes
// (0 ... -5120).
float stripXShowingOctave(int octave);
