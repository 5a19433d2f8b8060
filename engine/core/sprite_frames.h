// Sprite frames (named rectangles of an atlas picture, read from ".plist" files) and named frame
// animations. The caches belong to the texture cache (TextureCache::spriteFrames(), animations()).
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class CachedPicture;
class TextureCache;

// One frame of an atlas. `rect` starts at the frame's top-left pixel in the atlas picture and has
// the frame's own (upright) width and height; when `rotated`, the frame is stored turned 90 degrees
// clockwise, so it covers rect.height() x rect.width() pixels of the atlas. `sourceSize` is the
// untrimmed size and `offset` the trimmed frame's centre offset from the source centre (points, y up).
struct SpriteFrame {
    std::string name;
    std::shared_ptr<CachedPicture> picture;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
};

// One atlas entry as read from a plist, before its picture is attached.
struct AtlasFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size sourceSize;
};

struct Atlas {
    std::string textureFile;  // as named in the plist's metadata ("" when it names none)
    std::vector<AtlasFrame> frames;
};

// Reads an Apple XML property list of sprite frames (a "frames" dictionary of name -> {frame,
// offset, rotated, sourceSize}, or the newer textureRect / spriteOffset / textureRotated /
// spriteSourceSize keys). Bad or truncated input gives no frames (and whatever was read before
// the fault is dropped); it never crashes.
Atlas parseAtlasPlist(const std::string& xml);

class SpriteFrameCache {
public:
    explicit SpriteFrameCache(TextureCache& textures) : textures_(textures) {}

    // Reads the atlas `plistFile` (package path) and its picture (the metadata's texture file
    // beside the plist, else the plist's name with ".png"), adding every frame under its name.
    // Returns the number of frames added (0 when the plist or the picture cannot be read; logged).
    int addFromFile(const std::string& plistFile);
    // Adds the frames of an already parsed atlas drawn from `picture`.
    int addAtlas(const Atlas& atlas, std::shared_ptr<CachedPicture> picture);
    // The frame named `name`, or null.
    std::shared_ptr<const SpriteFrame> find(const std::string& name) const;
    void clear() { frames_.clear(); }

private:
    TextureCache& textures_;
    std::map<std::string, std::shared_ptr<const SpriteFrame>> frames_;
};

// A frame animation: frames shown one after another, `delayPerFrame` seconds each, `loops` times.
class Animation {
public:
    static std::shared_ptr<Animation> create(std::vector<std::shared_ptr<const SpriteFrame>> frames,
                                             double delayPerFrame, int loops = 1);
    const std::vector<std::shared_ptr<const SpriteFrame>>& frames() const { return frames_; }
    double delayPerFrame() const { return delayPerFrame_; }
    int loops() const { return loops_; }
    // frames * delay * loops, in seconds.
    double duration() const;

private:
    std::vector<std::shared_ptr<const SpriteFrame>> frames_;
    double delayPerFrame_ = 0.0;
    int loops_ = 1;
};

class AnimationCache {
public:
    // Stores `animation` under `name`, replacing an earlier one of that name.
    void add(const std::string& name, std::shared_ptr<Animation> animation);
    std::shared_ptr<Animation> find(const std::string& name) const;
    void remove(const std::string& name) { animations_.erase(name); }
    void clear() { animations_.clear(); }

private:
    std::map<std::string, std::shared_ptr<Animation>> animations_;
};

}  // namespace engine
