// A text label: text rendered through the FontRenderer into a picture and drawn like one. It is
// rendered again whenever its text or style changes. Its content size is the rendered size (or the
// fixed dimensions, when set). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/services/pictures/font_renderer.h"

namespace engine {

class PictureData;
class Files;

enum class VerticalAlign { Top, Center, Bottom };

class Label : public Node {
public:
    // `fontFile` is a package path ("fonts/x.ttf") or empty for the default font; a font that
    // cannot be found falls back to the default font. `pointSize` in points. Uses the engine's font
    // renderer and files. Never null.
    static std::shared_ptr<Label> create(const std::string& text, const std::string& fontFile,
                                         float pointSize);
    // The same with explicit services (tests): `files` may be null (the font name is used as is).
    static std::shared_ptr<Label> create(const std::string& text, const std::string& fontFile,
                                         float pointSize, FontRenderer& fonts, const Files* files);

    Label(FontRenderer& fonts, const Files* files);
    const char* kind() const override { return "Label"; }

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& fontFile() const { return fontFile_; }
    void setFontSize(float pointSize);
    float fontSize() const { return pointSize_; }
    // Default opaque white.
    void setTextColor(Color color);
    Color textColor() const { return color_; }
    // Horizontal alignment of the lines (and of the text in the fixed dimensions). Default Center.
    void setAlignment(TextAlign align);
    TextAlign alignment() const { return align_; }
    // Vertical placement inside the fixed dimensions. Default Top.
    void setVerticalAlignment(VerticalAlign align);
    VerticalAlign verticalAlignment() const { return valign_; }
    // A fixed box for the text (0 x 0, the default, means: as big as the rendered text).
    void setDimensions(Size size);
    Size dimensions() const { return dimensions_; }

    // The rendered text (null while the text is empty).
    const std::shared_ptr<PictureData>& rendered() const { return rendered_; }

    void draw(Renderer& renderer, const Affine& toCanvas) override;
    std::optional<std::string> dumpText() const override { return text_; }

private:
    void render();

    FontRenderer& fonts_;
    const Files* files_;
    std::string text_;
    std::string fontFile_;
    float pointSize_ = 12.0f;
    Color color_{};
    TextAlign align_ = TextAlign::Center;
    VerticalAlign valign_ = VerticalAlign::Top;
    Size dimensions_{};
    std::shared_ptr<PictureData> rendered_;
};

}  // namespace engine
