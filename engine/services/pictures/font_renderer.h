// Turns a text into a picture with a TrueType font. Called on the main thread.
#pragma once

#include <string>

#include "engine/core/geometry.h"
#include "engine/core/image.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class FontRenderer {
public:
    virtual ~FontRenderer() = default;

    // Renders UTF-8 `text` (line feeds start new lines, aligned by `align`) at `pointSize` in
    // `color`. `fontFile` is a path already resolved by the caller, or empty for the default font;
    // a font that cannot be opened falls back to the default font. An empty text gives an empty image.
    virtual Image render(const std::string& fontFile, int pointSize, const std::string& text, Color color,
                         TextAlign align) = 0;
};

}  // namespace engine
