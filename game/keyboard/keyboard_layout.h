// Where every key of the 85-key keyboard strip lies and what it is called: 50 white keys C1 ... C8,
// 35 black keys on the boundaries between them, the note labels and the octave colour markers.
// Positions are strip coordinates (origin at the strip's lower-left corner), y0 the keys' baseline.
#pragma once

#include <string>

#include "engine/core/canvas.h"
#include "engine/core/geometry.h"

inline constexpr int kWhiteKeys = 50;
inline constexpr int kBlackKeys = 35;
// White keys are this far apart; one screen width (1280) shows ten of them.
inline constexpr float kWhiteKeyPitch = 128.0f;
// The strip's whole length and how far it can move left: 6400 - 1280.
inline constexpr float kStripLength = kWhiteKeys * kWhiteKeyPitch;
inline constexpr float kStripLeftmost = -(kStripLength - engine::kCanvasSize.width);

// White key i (0 ... 49): octave digit i / 7 + 1, letter c d e f g a b by i mod 7.
std::string whiteKeyNote(int i);   // "c1" ... "c8", the engine node name and sample name
std::string whiteKeyLabel(int i);  // "C1" ... "C8"
engine::Vec2 whiteKeyPosition(int i, float y0);

// A black key sits at white index i when i mod 7 is 1, 2, 4, 5 or 6, on the boundary between white
// keys i - 1 and i, and sounds the raised note of white key i - 1.
bool hasBlackKey(int i);
std::string blackKeyNote(int i);  // "c1m" ... "a7m"; empty where there is no black key
engine::Vec2 blackKeyPosition(int i, float y0);

// Label and marker centre of white key i: the key's position + (65, 40).
engine::Vec2 labelPosition(int i, float y0);

// Octave colour marker of white key i ("lan.png" for octave 1 ... "lv.png" for octave 7); empty
// for C8, which has none.
std::string markerPicture(int i);
