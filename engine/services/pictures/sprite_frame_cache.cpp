// The sprite-frame cache: atlases read from package plists, their frames checked against the picture.
#include "engine/services/pictures/sprite_frame_cache.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"

namespace engine {

// Works in order: read, parse, choose the picture's path, load it, then add the frames. Each
// failure returns before `frames_` is touched, so frames from earlier atlases stay.
int SpriteFrameCache::addFromFile(const std::string& plistFile) {
    std::string xml = textures_.files().read(plistFile);
    if (xml.empty()) {
        logTagged(LogPriority::Warn, "engine", "sprite frames: cannot read %s", plistFile.c_str());
        return 0;
    }
    Atlas atlas = parseAtlasPlist(xml);
    if (atlas.frames.empty()) {
        logTagged(LogPriority::Warn, "engine", "sprite frames: no frames in %s", plistFile.c_str());
        return 0;
    }
    std::string dir;
    // Keeps the slash, so "ui/icons.plist" gives "ui/"; a path without one leaves `dir` empty.
    if (std::size_t slash = plistFile.rfind('/'); slash != std::string::npos)
        dir = plistFile.substr(0, slash + 1);
    std::string pictureFile;
    // The texture is named relative to the plist; a name that climbs out of it is not followed.
    if (!atlas.textureFile.empty() && atlas.textureFile.find("..") == std::string::npos &&
        atlas.textureFile.front() != '/') {
        pictureFile = dir + atlas.textureFile;
    } else {
        // Swaps the extension: "ui/icons.plist" becomes "ui/icons.png". A name without ".plist"
        // just gains ".png".
        pictureFile = plistFile;
        const std::string suffix = ".plist";
        if (pictureFile.size() >= suffix.size() &&
            pictureFile.compare(pictureFile.size() - suffix.size(), suffix.size(), suffix) == 0)
            pictureFile.resize(pictureFile.size() - suffix.size());
        pictureFile += ".png";
    }
    // Loads on the calling thread unless the texture cache already holds the picture.
    std::shared_ptr<PictureData> picture = textures_.get(pictureFile);
    if (!picture) {
        logTagged(LogPriority::Warn, "engine", "sprite frames: cannot load the picture %s of %s",
                  pictureFile.c_str(), plistFile.c_str());
        return 0;
    }
    return addAtlas(atlas, std::move(picture));
}

// Frames that do not fit are logged and skipped, so the count may be below the atlas's.
int SpriteFrameCache::addAtlas(const Atlas& atlas, std::shared_ptr<PictureData> picture) {
    if (!picture) return 0;
    int added = 0;
    for (const AtlasFrame& f : atlas.frames) {
        // The stored region must lie inside the picture.
        float w = f.rotated ? f.rect.height() : f.rect.width();
        // A rotated 30 x 10 frame covers 10 x 30 pixels. At x 100 in a picture 128 wide it ends at
        // 110 and fits; unswapped it would end at 130 and be refused.
        float h = f.rotated ? f.rect.width() : f.rect.height();
        if (f.rect.x0 + w > float(picture->width()) || f.rect.y0 + h > float(picture->height())) {
            logTagged(LogPriority::Warn, "engine", "sprite frames: %s lies outside its picture",
                      f.name.c_str());
            continue;
        }
        auto frame = std::make_shared<SpriteFrame>();
        frame->name = f.name;
        // All frames share one picture and keep it alive even after the texture cache is cleared.
        frame->picture = picture;
        frame->rect = f.rect;
        frame->rotated = f.rotated;
        frame->offset = f.offset;
        frame->sourceSize = f.sourceSize;
        // A later frame of the same name replaces the earlier one and still counts as added;
        // holders of the old pointer keep the old frame.
        frames_[f.name] = std::move(frame);
        ++added;
    }
    return added;
}

// The shared pointer stays valid after clear() or a replacement.
std::shared_ptr<const SpriteFrame> SpriteFrameCache::find(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
}

}  // namespace engine
