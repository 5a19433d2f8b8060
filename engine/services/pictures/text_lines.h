// The lines of a label's text as every font renderer lays them out: split at "\n", a "\r" dropped,
// an empty text one empty line.
#pragma once

#include <string>
#include <vector>

namespace engine {

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

}  // namespace engine
