// The reader of sprite-frame atlases: Apple XML property lists naming rectangles of one picture.
// Pure parsing, no files and no pictures; any thread.
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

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

}  // namespace engine
