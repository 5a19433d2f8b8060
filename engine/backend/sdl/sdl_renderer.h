// The engine's Renderer on SDL2's 2D renderer, used by both backends: the window draws into a
// 1280 x 720 target texture that present() stretches over the window; the headless backend draws
// with SDL's software renderer into a 1280 x 720 surface in memory (same pixels on any machine).
#pragma once

#include <memory>
#include <string>

#include "engine/core/renderer.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;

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

    // The SDL driver in use ("software", "opengl", ...).
    std::string driverName() const;
    // True when present() waits for the display's vertical blank.
    bool vsync() const { return vsync_; }

    // Shared with the textures so that a texture outliving its renderer is released safely.
    struct Core;

private:
    void applyClip(const Rect* clip) override;
    SdlRenderer(std::shared_ptr<Core> core, SDL_Surface* surface, SDL_Texture* target, bool vsync);

    std::shared_ptr<Core> core_;
    SDL_Surface* surface_ = nullptr;  // headless canvas (owned), or null
    SDL_Texture* target_ = nullptr;   // window canvas (owned), or null
    bool vsync_ = false;
};

}  // namespace engine
