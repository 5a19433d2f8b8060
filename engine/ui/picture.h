// A picture on the canvas: a whole picture or one sprite frame of an atlas. Its content size
// is the picture's pixel size (one pixel = one point). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/frame_display.h"
#include "engine/core/node.h"

namespace engine {

class PictureData;
class TextureCache;
struct SpriteFrame;

class Picture : public Node, public FrameDisplay {
public:
    // From a file through the engine's texture cache (cached or loaded now). Null when the file
    // cannot be read or decoded (logged). The second form takes the cache explicitly (tests).
    static std::shared_ptr<Picture> create(const std::string& file);
    static std::shared_ptr<Picture> create(const std::string& file, TextureCache& cache);
    // From a picture already in hand; a null picture gives an empty picture node (draws nothing,
    // size 0) that can be given a picture later.
    static std::shared_ptr<Picture> create(std::shared_ptr<PictureData> picture);
    // From a sprite frame (null frame: empty picture node).
    static std::shared_ptr<Picture> create(std::shared_ptr<const SpriteFrame> frame);

    Picture();
    const char* kind() const override { return "Picture"; }

    // Replace what the picture shows; the content size follows. setFile returns false (and keeps
    // the old picture) when the file cannot be loaded.
    bool setFile(const std::string& file);
    bool setFile(const std::string& file, TextureCache& cache);
    void setPicture(std::shared_ptr<PictureData> picture);
    void setSpriteFrame(std::shared_ptr<const SpriteFrame> frame) override;

    const std::shared_ptr<PictureData>& picture() const { return picture_; }
    const std::shared_ptr<const SpriteFrame>& spriteFrame() const override { return frame_; }
    // The file (or sprite-frame) name shown now, "" when empty.
    const std::string& shownName() const { return shownName_; }

    // Multiplies the picture's colours (and alpha). Default opaque white.
    void setColor(Color color) { color_ = color; }
    Color color() const { return color_; }

    // A picture that takes touches keeps every touch on it from what lies under it (a card laid
    // over a screen) and does nothing with them; its own child widgets still take theirs first.
    // Default off: a picture lets touches through.
    void setTakesTouches(bool takes) { takesTouches_ = takes; }
    bool takesTouches() const override { return takesTouches_; }
    bool onTouchBegan(const Touch& touch) override;

    void draw(Renderer& renderer, const Affine& toCanvas) override;
    std::optional<std::string> dumpPicture() const override;

private:
    std::shared_ptr<PictureData> picture_;
    std::shared_ptr<const SpriteFrame> frame_;
    std::string shownName_;
    Color color_{};
    bool takesTouches_ = false;
};

// Draws `picture` (or its part `source`, pixels with origin top-left) filling the local rectangle
// `local` of a node whose transform is `toCanvas`. `rotated`: the source is stored turned 90
// degrees clockwise (atlas frames). Shared by every node that shows pictures.
void drawPicture(Renderer& renderer, PictureData& picture, const Rect& source, bool rotated,
                 const Rect& local, const Affine& toCanvas, Color tint);

}  // namespace engine
