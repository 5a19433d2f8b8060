// Renderer on SDL2's 2D renderer. Quads that are rectangles (any rotation, mirrored or not) are
// drawn as copies, so SDL filters them linearly even on its software renderer; any other affine
// quad (a skew from a rotated child of a non-uniformly scaled parent) goes through RenderGeometry.
#include "engine/backend/sdl/sdl_renderer.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/backend/sdl/sdl_gpu_check.h"
#include "engine/core/log.h"

namespace engine {

namespace {

class SdlTexture;

// Pixel format of uploaded pictures and of the canvas: every SDL renderer accepts it.
constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_ARGB8888;

struct Point {
    float x, y;
};

Point toPixels(Vec2 canvas) {
    return {canvas.x, static_cast<float>(kCanvasHeight) - canvas.y};
}

bool isWhole(float value) {
    return std::fabs(value - std::round(value)) < 1e-3f;
}

// The name of the OpenGL rasteriser behind `renderer` ("llvmpipe (LLVM 15.0.6, 256 bits)", a GPU's
// name), or "" when the renderer does not draw with OpenGL.
std::string openGlRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return "";
    if (!SDL_GL_GetCurrentContext()) return "";
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Mesa's CPU rasterisers: drawing through them costs several cores where SDL's own software
// renderer needs a fraction of one.
bool isSoftwareRasteriser(const std::string& name) {
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

}  // namespace

struct SdlRenderer::Core {
    SDL_Renderer* renderer = nullptr;
    std::mutex mutex;  // guards `live` (a texture may be released on a worker thread)
    std::unordered_set<SdlTexture*> live;
};

namespace {

class SdlTexture : public Texture {
public:
    SdlTexture(std::shared_ptr<SdlRenderer::Core> core, SDL_Texture* texture, int width, int height)
        : core_(std::move(core)), texture_(texture), width_(width), height_(height) {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->live.insert(this);
    }
    ~SdlTexture() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->live.erase(this);
        if (texture_) SDL_DestroyTexture(texture_);
    }
    int width() const override { return width_; }
    int height() const override { return height_; }

    SDL_Texture* sdl() const { return texture_; }
    const SdlRenderer::Core* core() const { return core_.get(); }
    // The renderer is going away: SDL frees its textures with it.
    void release() {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }

private:
    std::shared_ptr<SdlRenderer::Core> core_;
    SDL_Texture* texture_;
    int width_;
    int height_;
};

}  // namespace

SdlRenderer::SdlRenderer(std::shared_ptr<Core> core, SDL_Surface* surface, SDL_Texture* target, bool vsync)
    : core_(std::move(core)), surface_(surface), target_(target), vsync_(vsync) {}

std::unique_ptr<SdlRenderer> SdlRenderer::createSoftware(std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, kPixelFormat);
    if (!surface) {
        error = std::string("cannot make the canvas surface: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        error = std::string("cannot make the software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto core = std::make_shared<Core>();
    core->renderer = renderer;
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(core), surface, nullptr, false));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, bool vsync,
                                                          std::string& error) {
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool userChose = chosen && *chosen;
    // No graphics card (a virtual machine, Xvfb): draw with SDL's software renderer, straight into
    // the window's own framebuffer. Told before any renderer is made where possible, since an
    // OpenGL renderer made only to be dropped leaves Mesa's libraries and threads behind.
    std::string cpuOnly = userChose ? "" : cpuOnlyOpenGlReason(window);
    SDL_Renderer* renderer = nullptr;
    if (!cpuOnly.empty()) {
        logTagged(LogPriority::Info, "render",
                  "OpenGL would run on the CPU here (%s): using SDL's software renderer", cpuOnly.c_str());
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        renderer = SDL_CreateRenderer(window, -1, flags);
        std::string rasteriser = renderer ? openGlRasteriser(renderer) : "";
        if (renderer && !userChose && isSoftwareRasteriser(rasteriser)) {
            // A device node without a driver for it: Mesa fell back to the CPU after all.
            logTagged(LogPriority::Info, "render",
                      "OpenGL runs on the CPU here (%s): using SDL's software renderer", rasteriser.c_str());
            SDL_DestroyRenderer(renderer);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = nullptr;
        }
    }
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        error = std::string("cannot make a renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Texture* target =
        SDL_CreateTexture(renderer, kPixelFormat, SDL_TEXTUREACCESS_TARGET, kCanvasWidth, kCanvasHeight);
    if (!target || SDL_SetRenderTarget(renderer, target) != 0) {
        error = std::string("the renderer cannot draw into a canvas texture: ") + SDL_GetError();
        if (target) SDL_DestroyTexture(target);
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    // The canvas is stretched over the window: filter it so a resized window still looks smooth.
    SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // SDL's software renderer accepts the vsync flag but cannot wait for the display.
    bool hasVsync =
        (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && info.name && std::strcmp(info.name, "software") != 0;
    auto core = std::make_shared<Core>();
    core->renderer = renderer;
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(core), nullptr, target, hasVsync));
}

SdlRenderer::~SdlRenderer() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    for (SdlTexture* texture : core_->live) texture->release();
    if (target_) SDL_DestroyTexture(target_);
    SDL_DestroyRenderer(core_->renderer);
    core_->renderer = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
}

std::string SdlRenderer::driverName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(core_->renderer, &info) != 0 || !info.name) return "";
    return info.name;
}

std::shared_ptr<Texture> SdlRenderer::createTexture(const Image& image) {
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) *
                                                  static_cast<std::size_t>(image.height) * 4)
        return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(core_->renderer, kPixelFormat, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!texture) return nullptr;
    std::vector<std::uint8_t> pixels(image.rgba.size());
    int pitch = image.width * 4;
    if (SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), pitch,
                          kPixelFormat, pixels.data(), pitch) != 0 ||
        SDL_UpdateTexture(texture, nullptr, pixels.data(), pitch) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(core_, texture, image.width, image.height);
}

void SdlRenderer::beginFrame(Color clear) {
    SDL_Renderer* r = core_->renderer;
    if (target_) SDL_SetRenderTarget(r, target_);
    // The whole canvas is cleared; the clip a drawing pass has pushed holds again for its quads.
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(r);
    std::optional<Rect> clip = currentClip();
    if (clip) applyClip(&*clip);
}

void SdlRenderer::drawQuad(const Texture& texture, const Rect& source, const Vec2 corners[4], Color tint) {
    const auto* sdlTexture = dynamic_cast<const SdlTexture*>(&texture);
    if (!sdlTexture || !sdlTexture->sdl() || sdlTexture->core() != core_.get()) return;
    SDL_Texture* tex = sdlTexture->sdl();
    SDL_Renderer* r = core_->renderer;
    if (source.x1 <= source.x0 || source.y1 <= source.y0) return;

    // Corners in canvas pixels (y down): bottom-left, bottom-right, top-right, top-left.
    Point p[4];
    for (int i = 0; i < 4; ++i) p[i] = toPixels(corners[i]);
    float ux = p[2].x - p[3].x, uy = p[2].y - p[3].y;  // along the picture's top edge
    float vx = p[0].x - p[3].x, vy = p[0].y - p[3].y;  // down the picture's left edge
    float w = std::hypot(ux, uy), h = std::hypot(vx, vy);
    if (w < 1e-4f || h < 1e-4f) return;

    bool parallelogram = std::fabs(p[1].x - p[0].x - ux) < 1e-2f && std::fabs(p[1].y - p[0].y - uy) < 1e-2f;
    bool rightAngles = std::fabs(ux * vx + uy * vy) < 1e-4f * w * h;
    bool wholeSource = isWhole(source.x0) && isWhole(source.y0) && isWhole(source.x1) && isWhole(source.y1);

    if (parallelogram && rightAngles && wholeSource) {
        SDL_Rect src{static_cast<int>(std::lround(source.x0)), static_cast<int>(std::lround(source.y0)),
                     static_cast<int>(std::lround(source.x1 - source.x0)),
                     static_cast<int>(std::lround(source.y1 - source.y0))};
        float cx = (p[0].x + p[2].x) * 0.5f, cy = (p[0].y + p[2].y) * 0.5f;
        SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        bool mirrored = ux * vy - uy * vx < 0.0f;
        double angle = std::atan2(uy, ux) * 180.0 / M_PI;
        SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(tex, tint.a);
        if (!mirrored && std::fabs(uy) < 1e-3f * w && ux > 0.0f) {
            SDL_RenderCopyF(r, tex, &src, &dst);
        } else {
            SDL_RenderCopyExF(r, tex, &src, &dst, angle, nullptr,
                              mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        }
        return;
    }

    float tw = static_cast<float>(sdlTexture->width()), th = static_cast<float>(sdlTexture->height());
    SDL_Color color{tint.r, tint.g, tint.b, tint.a};
    SDL_Vertex vertices[4] = {
        {{p[0].x, p[0].y}, color, {source.x0 / tw, source.y1 / th}},
        {{p[1].x, p[1].y}, color, {source.x1 / tw, source.y1 / th}},
        {{p[2].x, p[2].y}, color, {source.x1 / tw, source.y0 / th}},
        {{p[3].x, p[3].y}, color, {source.x0 / tw, source.y0 / th}},
    };
    static const int kIndices[6] = {3, 2, 1, 3, 1, 0};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(r, tex, vertices, 4, kIndices, 6);
}

bool SdlRenderer::readCanvas(Image& out) {
    out.width = kCanvasWidth;
    out.height = kCanvasHeight;
    out.rgba.assign(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight * 4, 0);
    if (target_) SDL_SetRenderTarget(core_->renderer, target_);
    if (SDL_RenderReadPixels(core_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                             kCanvasWidth * 4) != 0) {
        out = Image{};
        return false;
    }
    return true;
}

void SdlRenderer::applyClip(const Rect* clip) {
    SDL_Renderer* r = core_->renderer;
    if (!clip) {
        SDL_RenderSetClipRect(r, nullptr);
        return;
    }
    // Whole pixels, each edge to the nearest pixel boundary (y flipped: SDL counts from the top).
    int x0 = static_cast<int>(std::lround(clip->x0)), x1 = static_cast<int>(std::lround(clip->x1));
    int top = kCanvasHeight - static_cast<int>(std::lround(clip->y1));
    int bottom = kCanvasHeight - static_cast<int>(std::lround(clip->y0));
    // SDL takes an empty rectangle as "no clip": keep one pixel off the canvas clipped instead.
    SDL_Rect rect{x0, top, x1 - x0, bottom - top};
    if (rect.w <= 0 || rect.h <= 0) rect = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(r, &rect);
}

void SdlRenderer::present() {
    SDL_Renderer* r = core_->renderer;
    if (!target_) {
        SDL_RenderFlush(r);
        return;
    }
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // Exact fit: the whole canvas over the whole window, x and y scaled independently.
    SDL_RenderCopy(r, target_, nullptr, nullptr);
    SDL_RenderPresent(r);
    SDL_SetRenderTarget(r, target_);
}

}  // namespace engine
