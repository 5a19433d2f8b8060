// Text helpers and the score descrambler; see text_helpers.h for the exact edge behaviour.
#include "game/app/text_helpers.h"

#include "engine/core/log.h"
#include "game/app/scramble_scheme.h"

namespace {

long long positionOrMinusOne(std::size_t pos) {
    return pos == std::string::npos ? -1 : static_cast<long long>(pos);
}

// Shared tail of quwenben and quwenben2 once the start marker was found at `a`. The end marker is
// searched from `a`, not from after the marker: a hit inside the marker means "not found".
std::string cutAfter(const std::string& text, std::size_t a, std::size_t startLength, const std::string& end,
                     const char* who) {
    const std::size_t p = a + startLength;
    const std::size_t b = text.find(end, a);
    logDebug("%s %lld %lld", who, positionOrMinusOne(a), positionOrMinusOne(b));
    if (b != std::string::npos && b >= p) return text.substr(p, b - p);
    return text.substr(p);
}

// The result when the start marker does not occur: text[L-1, n), or empty when that lies past the end.
std::string missingStart(const std::string& text, std::size_t startLength, const char* who) {
    logDebug("%s %lld %lld", who, -1LL, -1LL);
    if (startLength == 0 || startLength - 1 > text.size()) return std::string();
    return text.substr(startLength - 1);
}

}  // namespace

std::string quwenben(std::string text, std::string start, std::string end) {
    const std::size_t a = text.find(start);
    if (a == std::string::npos) return missingStart(text, start.size(), "quwenben");
    return cutAfter(text, a, start.size(), end, "quwenben");
}

std::string quwenben2(std::string text, std::string start, std::string end) {
    const std::size_t a = text.rfind(start);
    if (a == std::string::npos) return missingStart(text, start.size(), "quwenben2");
    if (end.empty()) {
        logDebug("quwenben2 %lld %lld", positionOrMinusOne(a), -1LL);
        return text.substr(a + start.size());
    }
    return cutAfter(text, a, start.size(), end, "quwenben2");
}

std::vector<std::string> split2(std::string text, std::string separator) {
    std::vector<std::string> pieces;
    const std::size_t n = text.size();
    const std::size_t k = separator.size();
    std::size_t pos = 0;
    bool separatorMissing = false;
    for (std::size_t round = 0; round < n; ++round) {
        const std::size_t b = text.find(separator, pos);
        if (b == std::string::npos) {
            separatorMissing = true;
            break;
        }
        pieces.push_back(text.substr(pos, b - pos));
        pos = b + k;
    }
    if (separatorMissing && pos != n) {
        pieces.push_back(text.substr(pos));
        logDebug("split2 last piece: %s", pieces.back().c_str());
    }
    return pieces;
}

std::string jiemi(std::string text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned byte = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>((byte + scramble_scheme::shiftAt(i)) & 0xFFu);
    }
    return text;
}

bool scramble(const std::string& plain, std::string& scrambled, std::size_t* badIndex) {
    std::string out(plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const unsigned byte = static_cast<unsigned char>(plain[i]);
        const unsigned shifted = (byte + 256u - scramble_scheme::shiftAt(i)) & 0xFFu;
        if (byte == 0 || shifted == 0) {
            if (badIndex) *badIndex = i;
            return false;
        }
        out[i] = static_cast<char>(shifted);
    }
    scrambled = std::move(out);
    return true;
}
