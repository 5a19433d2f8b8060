// The small pieces of JSON the engine writes by hand (tree dumps, the audio log): string literals
// and numbers spelled so that the same values always give the same bytes.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace engine {

// `text` as a JSON string literal, quotes included; control bytes escaped, other bytes kept.
inline std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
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
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

}  // namespace engine
