// Sprite frames (named rectangles of an atlas picture, read from ".plist" files) and the cache that
// finds them by name. The engine context holds one (Engine::spriteFrames()). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/services/pictures/atlas_plist.h"

namespace engine {

class PictureData;
class TextureCache;

// One frame of an atlas. `rect` starts at the frame's top-left pixel in the atlas picture and has
// the frame's own (upright) width and height; when `rotated`, the frame is stored turned 90 degrees
// clockwise, so it covers rect.height() x rect.width() pixels of the atlas. `sourceSize` is the
// untrimmed size and `offset` the trimmed frame's centre offset from the source centre (points, y up).
struct SpriteFrame {
    std::string name;
    std::shared_ptr<PictureData> picture;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
};

class SpriteFrameCache {
public:
    // Atlas pictures are read through `textures`, which must outlive the cache.
    explicit SpriteFrameCache(TextureCache& textures) : textures_(textures) {}

    // Reads the atlas `plistFile` (package path) and its picture (the metadata's texture file
    // beside the plist, else the plist's name with ".png"), adding every frame under its name.
    // Returns the number of frames added (0 when the plist or the picture cannot be read; logged).
    int addFromFile(const std::string& plistFile);
    // Adds the frames of an already parsed atlas drawn from `picture`.
    int addAtlas(const Atlas& atlas, std::shared_ptr<PictureData> picture);
    // The frame named `name`, or null.
    std::shared_ptr<const SpriteFrame> find(const std::string& name) const;
    void clear() { frames_.clear(); }

private:
    TextureCache& textures_;
    std::map<std::string, std::shared_ptr<const SpriteFrame>> frames_;
};

}  // namespace engine
