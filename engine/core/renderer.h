// What the engine asks of a drawing backend. Implemented by the SDL renderer, on a window or (in
// headless runs) with SDL's software renderer on a surface in memory; engine/core never sees which
// one runs. All calls on the main thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/canvas.h"
#include "engine/core/geometry.h"
#include "engine/core/image.h"

namespace engine {

// A picture uploaded to the backend. Width and height are in pixels.
class Texture {
public:
    virtual ~Texture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

class Renderer {
public:
    Renderer() : id_(nextId()) {}
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Unique for the life of the process (never reused, unlike an address): pictures key
    // their uploaded textures by it.
    std::uint64_t id() const { return id_; }

    // Lets go of every texture made so far: the renderer takes a new id, so pictures upload again
    // on their next draw and never hand it a texture from before. The director calls it before it
    // drops the view that owns this renderer, so no picture keeps using textures of a dead one.
    void releaseTextures() { id_ = nextId(); }

    // Uploads a decoded picture. Returns null when the backend cannot hold it.
    virtual std::shared_ptr<Texture> createTexture(const Image& image) = 0;

    // Starts a frame on the 1280 x 720 canvas, cleared to `clear`.
    virtual void beginFrame(Color clear) = 0;

    // Draws the pixel rectangle `source` of `texture` (pixels, origin top-left of the texture,
    // x0/y0 the top-left corner) onto the quad whose corners are canvas points (origin bottom-left)
    // in the order: bottom-left, bottom-right, top-right, top-left. `tint` multiplies the colours.
    virtual void drawQuad(const Texture& texture, const Rect& source, const Vec2 corners[4], Color tint) = 0;

    // Reads back the canvas drawn since beginFrame (1280 x 720, top row first). Call before present().
    virtual bool readCanvas(Image& out) = 0;

    // Shows the finished frame (stretched to the window for a window backend).
    virtual void present() = 0;

    // Limits drawing to the canvas rectangle `clip` (points) until the matching popClip(); a clip
    // inside another draws only where both allow. Nodes that clip their children use these.
    void pushClip(const Rect& clip) {
        Rect r = clip;
        if (!clips_.empty()) {
            const Rect& outer = clips_.back();
            r = {std::max(r.x0, outer.x0), std::max(r.y0, outer.y0), std::min(r.x1, outer.x1),
                 std::min(r.y1, outer.y1)};
        }
        if (r.x1 < r.x0) r.x1 = r.x0;
        if (r.y1 < r.y0) r.y1 = r.y0;
        clips_.push_back(r);
        applyClip(&clips_.back());
    }
    void popClip() {
        if (clips_.empty()) return;
        clips_.pop_back();
        applyClip(clips_.empty() ? nullptr : &clips_.back());
    }
    // The rectangle drawing is limited to now, or nothing when the whole canvas is open.
    std::optional<Rect> currentClip() const {
        if (clips_.empty()) return std::nullopt;
        return clips_.back();
    }

protected:
    // Tells the backend the clip changed: a canvas rectangle (points), or null for the whole canvas.
    virtual void applyClip(const Rect* clip) { (void)clip; }

private:
    static std::uint64_t nextId() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }
    std::uint64_t id_;
    std::vector<Rect> clips_;
};

}  // namespace engine
