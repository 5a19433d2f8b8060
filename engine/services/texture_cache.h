// The texture cache: pictures by file name, decoded once and kept for the life of the engine.
// Asynchronous loads decode on a loader thread and deliver their completion on the main thread
// (through the engine's completions queue). Main thread unless stated.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Files;
class ImageDecoder;
class MainQueue;
class WorkTracker;
class Renderer;
class Texture;

// A cached picture: decoded pixels plus the texture uploaded to the current renderer on first use.
class CachedPicture;

class TextureCache {
public:
    TextureCache(const Files& files, const ImageDecoder& decoder, MainQueue& completions, WorkTracker& work);
    ~TextureCache();  // stops and joins the loader thread
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The picture named `file` (a package path, or an absolute path); loads it now when it is not
    // cached yet. Null when it cannot be read or decoded (logged).
    std::shared_ptr<CachedPicture> get(const std::string& file);

    // The picture if it is cached already, else null (never loads).
    std::shared_ptr<CachedPicture> find(const std::string& file) const;

    // Loads `file` on the loader thread; `done` runs on the main thread with the picture, or with
    // null when the file cannot be read or decoded (the failure is logged).
    void loadAsync(const std::string& file, std::function<void(std::shared_ptr<CachedPicture>)> done);

    // Forgets every cached picture (pictures still shown by nodes stay alive).
    void clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
