// The byte shift with which challenge score files are stored: the descrambler (jiemi) adds
// (i mod kScramblePeriod) + kScrambleOffset to byte i; the score compiler subtracts it.
#pragma once

namespace scramble_scheme {

// Period P of the position cycle and offset C added to every byte.
inline constexpr int kScramblePeriod = 7;
inline constexpr int kScrambleOffset = 2;

// The shift k = (i mod P) + C stays within [1, 8]. A text byte is a tab (9) or higher, so
// scrambled = plain - k is never NUL, and jiemi, which stops at the first NUL, keeps every byte.
static_assert(kScrambleOffset >= 1);
static_assert(kScramblePeriod >= 1);
static_assert(kScramblePeriod - 1 + kScrambleOffset <= 8);

// The shift applied at byte index i.
constexpr unsigned shiftAt(unsigned long long i) {
    return static_cast<unsigned>(i % kScramblePeriod) + kScrambleOffset;
}

}  // namespace scramble_scheme
