// The engine's Renderer on SDL2's 2D renderer, behind both views of this backend: the window draws
// into a 1280 x 720 target texture that present() lays on the window by the fit policy; the surface view of
// headless runs draws with SDL's software renderer into a 1280 x 720 surface in memory (same pixels
// on any machine).
// A frame's quads are kept and drawn when the frame is read or shown: a frame that repeats the one
// the canvas holds draws nothing, and the window is not shown again for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/canvas_fit.h"
#include "engine/core/renderer.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;
union SDL_Event;

namespace engine {

class SdlRenderer : public Renderer {
public:
    // Headless: SDL's software renderer on a canvas-sized surface; needs no video device.
    // Returns null and sets `error` on failure.
    static std::unique_ptr<SdlRenderer> createSoftware(std::string& error);

    // For `window` (not owned; must outlive the renderer): the best renderer SDL offers (the one
    // named by SDL_RENDER_DRIVER when the user set it), with vsync when `vsync` is true, drawing
    // into a canvas-sized target texture. Returns null and sets `error` on failure.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window, bool vsync, std::string& error);

    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    std::shared_ptr<Texture> createTexture(const Image& image) override;
    void beginFrame(Color clear) override;
    void drawQuad(const Texture& texture, const Rect& source, const Vec2 corners[4], Color tint) override;
    bool readCanvas(Image& out) override;
    void present() override;

    // How present() lays the canvas on the window (default exact fit); bars are black.
    void setFitPolicy(FitPolicy policy);

    // The SDL driver in use ("software", "opengl", ...).
    std::string driverName() const;
    // True when present() waits for the display's vertical blank.
    bool vsync() const { return vsync_; }
    // Frames drawn onto the canvas so far (a frame that repeats the canvas is not drawn).
    std::uint64_t canvasDraws() const { return canvasDraws_; }

    // Shared with the textures so that a texture outliving its renderer is released safely.
    struct Core;

private:
    // One drawQuad() of a frame, with the clip in force then; it keeps its texture alive until the
    // canvas no longer shows it.
    struct Quad {
        std::shared_ptr<const Texture> texture;
        Rect source;
        Vec2 corners[4];
        Color tint;
        std::optional<Rect> clip;
    };

    SdlRenderer(std::shared_ptr<Core> core, SDL_Surface* surface, SDL_Texture* target, bool vsync);
    static bool sameQuads(const std::vector<Quad>& a, const std::vector<Quad>& b);
    // Draws the frame's quads onto the canvas, unless the canvas holds exactly those already.
    void finishFrame();
    void draw(const Quad& quad);
    void setClip(const std::optional<Rect>& clip);
    // Watches SDL's events for this window: exposed, resized or reset, it must be shown again.
    static int watchEvents(void* self, SDL_Event* event);

    std::shared_ptr<Core> core_;
    SDL_Surface* surface_ = nullptr;  // headless canvas (owned), or null
    SDL_Texture* target_ = nullptr;   // window canvas (owned), or null
    bool vsync_ = false;
    FitPolicy policy_ = FitPolicy::ExactFit;

    std::vector<Quad> frame_;  // the frame begun last, while it is pending
    std::vector<Quad> shown_;  // what the canvas holds, on shownClear_
    Color frameClear_{}, shownClear_{};
    bool framePending_ = false;
    bool canvasValid_ = false;
    bool canvasChanged_ = true;  // drawn since the window last showed it
    std::uint64_t canvasDraws_ = 0;
    int presentedWidth_ = 0;  // the window's size in pixels when it last showed the canvas
    int presentedHeight_ = 0;
    std::atomic<bool> windowDirty_{false};  // from the event watch
    std::atomic<bool> canvasLost_{false};
};

}  // namespace engine
