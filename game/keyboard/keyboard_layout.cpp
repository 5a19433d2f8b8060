// Key names, labels, positions and octave markers of the keyboard strip.
#include "game/keyboard/keyboard_layout.h"

namespace {
constexpr const char* kLetters = "cdefgab";
constexpr const char* kUpperLetters = "CDEFGAB";
// In octave order, since markerPicture indexes it by i / 7.
constexpr const char* kMarkers[7] = {"lan.png", "danzi.png", "hong.png", "huang.png",
                                     "hui.png", "qing.png",  "lv.png"};

bool isWhiteIndex(int i) {
    return i >= 0 && i < kWhiteKeys;
}
std::string octaveDigit(int i) {
    return std::to_string(i / 7 + 1);
}
}  // namespace

std::string whiteKeyNote(int i) {
    // The check must come first, as a negative index would read outside the letter table. Index 9
    // gives letter e and digit 2, so "e2".
    if (!isWhiteIndex(i)) return "";
    return kLetters[i % 7] + octaveDigit(i);
}

std::string whiteKeyLabel(int i) {
    if (!isWhiteIndex(i)) return "";
    return kUpperLetters[i % 7] + octaveDigit(i);
}

engine::Vec2 whiteKeyPosition(int i, float y0) {
    return {kWhiteKeyPitch * float(i), y0};
}

bool hasBlackKey(int i) {
    if (!isWhiteIndex(i)) return false;
    // Remainders 0 and 3 are C and F, which have no black key on their left. This also rules out
    // index 0, so blackKeyNote can use i - 1.
    int k = i % 7;
    return k == 1 || k == 2 || k == 4 || k == 5 || k == 6;
}

std::string blackKeyNote(int i) {
    if (!hasBlackKey(i)) return "";
    // Index 8 takes its name from white key 7, giving "c2m".
    return whiteKeyNote(i - 1) + "m";
}

engine::Vec2 blackKeyPosition(int i, float y0) {
    // The lower-left corner, half a key left of the boundary: index 1 starts at x 64. It does not
    // check that a black key exists there.
    return {kWhiteKeyPitch * float(i) - 64.0f, y0 + 128.0f};
}

engine::Vec2 labelPosition(int i, float y0) {
    engine::Vec2 key = whiteKeyPosition(i, y0);
    return {key.x + 65.0f, key.y + 40.0f};
}

std::string markerPicture(int i) {
    // C8 has i / 7 = 7, one past the last marker.
    if (!isWhiteIndex(i) || i / 7 >= 7) return "";
    return kMarkers[i / 7];
}
