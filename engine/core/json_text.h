// The small pieces of JSON the engine writes by hand (tree dumps, the audio log): string literals
// and numbers spelled so that the same values always give the same bytes.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes there are not one.
inline std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    std::size_t length = c < 0x80                   ? 1
                         : (c >= 0xC2 && c <= 0xDF) ? 2
                         : (c >= 0xE0 && c <= 0xEF) ? 3
                         : (c >= 0xF0 && c <= 0xF4) ? 4
                                                    : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (length == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
    if (length == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
    if (length == 4 && c == 0xF0 && byte(i + 1) < 0x90) return 0;   // overlong
    if (length == 4 && c == 0xF4 && byte(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return length;
}

// `text` as a JSON string literal, quotes included; control bytes escaped, UTF-8 kept, and every
// byte that is not part of well-formed UTF-8 written as U+FFFD, so the result is always valid JSON.
inline std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i++]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same float or double ("1", "0.5"); "null" for NaN
// and infinities; never "-0".
template <class T>
std::string jsonNumber(T value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) value = 0;
    char buf[64];
#if defined(__EMSCRIPTEN__)
    // The browser build's C++ library has no floating-point to_chars: the fewest digits that read
    // back as the same value (the same digits, written by %g rather than in to_chars' own choice
    // of plain or exponent form).
    for (int digits = 1;; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (digits >= 17 || static_cast<T>(std::strtod(buf, nullptr)) == value) return buf;
    }
#else
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
#endif
}

}  // namespace engine
