// FontRenderer on SDL_ttf: anti-aliased (blended) UTF-8 text, several lines with alignment.
// Opened fonts are kept by (file, size). Main thread only (SDL_ttf is not thread-safe).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/services/pictures/font_renderer.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class SdlFontRenderer : public FontRenderer {
public:
    // `defaultFont` is the file used for an empty font name and when a font cannot be opened.
    explicit SdlFontRenderer(std::string defaultFont);
    ~SdlFontRenderer() override;
    SdlFontRenderer(const SdlFontRenderer&) = delete;
    SdlFontRenderer& operator=(const SdlFontRenderer&) = delete;

    Image render(const std::string& fontFile, int pointSize, const std::string& text, Color color,
                 TextAlign align) override;

    const std::string& defaultFont() const { return defaultFont_; }

    // The largest text picture, in pixels either way.
    static constexpr int kMaxSide = 4096;

    // The default font for a package folder: "fonts/default.ttf" in it when present, else a
    // CJK-capable system font (WenQuanYi Micro Hei, Noto Sans CJK), else DejaVu Sans.
    static std::string findDefaultFont(const std::string& packageDir);

private:
    TTF_Font* font(const std::string& file, int pointSize);

    std::string defaultFont_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // null: the file could not be opened
    std::set<std::string> checkedFiles_;                      // looked at for truncation (once each)
};

}  // namespace engine
