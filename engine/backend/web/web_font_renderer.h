// Text pictures in the browser build with stb_truetype: each line laid out on its own (advances and
// kerning), the lines aligned within the widest, as the desktop's SDL_ttf renderer does. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/services/pictures/font_renderer.h"

namespace engine {

class WebFontRenderer : public FontRenderer {
public:
    // `defaultFont`: the file used when a text names none, or one that cannot be opened.
    explicit WebFontRenderer(std::string defaultFont);
    ~WebFontRenderer() override;

    Image render(const std::string& fontFile, int pointSize, const std::string& text, Color color,
                 TextAlign align) override;

    struct Face;

private:
    const Face* face(const std::string& file);

    std::string defaultFont_;
    std::map<std::string, std::unique_ptr<Face>> faces_;  // null: the file could not be opened
};

}  // namespace engine
