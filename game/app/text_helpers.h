// Free functions on byte strings that every text format of the game is taken apart with
// (quwenben, quwenben2, split2), the score descrambler jiemi and its inverse scramble (tools only).
// No state; callable from any thread. Positions and lengths count bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The text between the first occurrence of `start` and the first `end` found from the start
// marker's own index. An `end` found inside the start marker (or not found) gives everything after
// the start marker. A missing `start` gives text[L-1, n) (L = start length): the whole text for a
// one-byte marker; empty when L-1 > n. An empty `start` occurs at 0. Writes two positions
// (start index and end index, -1 when absent) to the debug log.
std::string quwenben(std::string text, std::string start, std::string end);

// As quwenben, but from the last occurrence of `start`; an empty `end` gives everything after it.
std::string quwenben2(std::string text, std::string start, std::string end);

// The pieces between occurrences of `separator`, in order, empty ones included; the rest after
// the last separator is a last piece only when it is not empty. At most n rounds of search
// (n = text length): an empty separator gives n empty pieces; an empty text gives no piece.
std::vector<std::string> split2(std::string text, std::string separator);

// Descrambles a score file: takes the input up to its first NUL (n bytes) and returns n bytes,
// out[i] = (in[i] + (i mod P) + C) mod 256, with P and C from scramble_scheme.h.
std::string jiemi(std::string text);

// The inverse of jiemi, for the score compiler: scrambled[i] = (plain[i] - (i mod P) - C) mod 256.
// Refuses (returns false, leaves `scrambled` untouched and sets *badIndex when given) a text that
// holds a NUL or a byte that would scramble to NUL, since jiemi would cut the file there.
bool scramble(const std::string& plain, std::string& scrambled, std::size_t* badIndex = nullptr);
