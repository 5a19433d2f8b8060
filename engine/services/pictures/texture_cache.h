// The texture cache: pictures by file name, decoded once and kept for the life of the engine.
// Asynchronous loads decode on a loader thread and deliver their completion on the main thread
// (through the engine's main queue).
// Main thread unless stated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace engine {

class Files;
class ImageDecoder;
class MainQueue;
class WorkTracker;
class Renderer;
class Texture;

// A picture in memory, whether the texture cache holds it or not (a label's rendered text is one it
// never sees): the decoded pixels plus the texture uploaded to each renderer on first use. A
// picture that can be decoded again (one read from a file) lets go of its pixels once a texture
// holds them, and decodes them again when another renderer, or a reader of image(), needs them.
class PictureData {
public:
    PictureData(std::string name, Image image);
    ~PictureData();
    PictureData(const PictureData&) = delete;
    PictureData& operator=(const PictureData&) = delete;

    static std::shared_ptr<PictureData> create(std::string name, Image image) {
        return std::make_shared<PictureData>(std::move(name), std::move(image));
    }

    // The file name it was loaded from (or the name it was made under).
    const std::string& name() const { return name_; }
    // The decoded pixels, decoded again (and from then on kept) when they were let go after the
    // upload. Empty when that decode fails. Main thread.
    const Image& image() const;
    int width() const { return width_; }
    int height() const { return height_; }

    // How to decode the pixels again; without it (pictures made in memory, such as rendered
    // text) they are kept for the life of the picture. Set before the picture is shared.
    void setRedecode(std::function<Image()> redecode) { redecode_ = std::move(redecode); }

    // The texture of this picture on `renderer`, uploaded now if it is not there yet. Null when
    // the renderer cannot hold it (logged once). Main thread.
    Texture* texture(Renderer& renderer);

private:
    struct Upload {
        std::uint64_t renderer = 0;
        std::shared_ptr<Texture> texture;  // null when the renderer could not hold it (not retried)
    };
    // The pixels, when the picture has none at hand but can make them again.
    bool pixelsAvailable() const;

    std::string name_;
    int width_ = 0;
    int height_ = 0;
    mutable Image image_;
    mutable bool keepPixels_ = false;  // a reader asked for them: they stay from then on
    std::function<Image()> redecode_;
    std::vector<Upload> uploads_;
};

class TextureCache {
public:
    TextureCache(const Files& files, const ImageDecoder& decoder, MainQueue& mainQueue, WorkTracker& work);
    ~TextureCache();  // stops and joins the loader thread
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Pictures wider or taller than this (pixels) are refused, from their header when it can be
    // read, before any pixel is decoded.
    static constexpr int kMaxSide = 4096;

    // The picture named `file` (a package path, or an absolute path); loads it now when it is not
    // cached yet. Null when it cannot be read or decoded (logged).
    std::shared_ptr<PictureData> get(const std::string& file);

    // Decodes `file` now without looking in the cache or keeping the result: for pictures that
    // change on disk, such as downloads in the writable folder (a cached copy would go stale, and
    // kept pages would pile up). The same size limit as get(). Null when it cannot be read (logged).
    std::shared_ptr<PictureData> readUncached(const std::string& file) const;

    // The picture if it is cached already, else null (never loads).
    std::shared_ptr<PictureData> find(const std::string& file) const;

    // Loads `file` on the loader thread; `done` runs on the main thread (from the main queue)
    // with the picture, or with null when the file cannot be read or decoded (the failure is
    // logged). A picture already cached completes from the queue as well, never inside this call.
    // Each load counts in the work tracker from this call until its result is posted to the
    // main queue. When `owner` is given and has died by the time the completion runs (its
    // screen was replaced), `done` is not called.
    void loadAsync(const std::string& file, std::function<void(std::shared_ptr<PictureData>)> done,
                   std::weak_ptr<const void> owner = {});

    // Puts a picture made elsewhere into the cache under `file`.
    void add(const std::string& file, std::shared_ptr<PictureData> picture);

    // Forgets every cached picture (pictures still shown by nodes stay alive).
    void clear();

    // The files the cache reads from (any thread).
    const Files& files() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace engine
