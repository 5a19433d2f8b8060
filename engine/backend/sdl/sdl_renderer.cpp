// Renderer on SDL2's 2D renderer. Quads that are rectangles (any rotation, mirrored or not) are
// drawn as copies, so SDL filters them linearly even on its software renderer; any other affine
// quad (a skew from a rotated child of a non-uniformly scaled parent) goes through RenderGeometry.
#include "engine/backend/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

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
    // SDL's own software renderer (headless, or a window without a graphics card): it stretches
    // every scaled copy into a fresh surface and blends pixel by pixel, so there a picture drawn
    // again at one size keeps its stretch (see SdlTexture) and opaque rows are copied.
    bool software = false;
    std::mutex mutex;  // guards `live` (a texture may be released on a worker thread)
    std::unordered_set<SdlTexture*> live;
};

namespace {

class SdlTexture : public Texture, public std::enable_shared_from_this<SdlTexture> {
public:
    // Rows [opaqueTop, opaqueBottom) of the picture (counted from the top) are fully opaque.
    SdlTexture(std::shared_ptr<SdlRenderer::Core> core, SDL_Texture* texture, int width, int height,
               int opaqueTop, int opaqueBottom)
        : core_(std::move(core)),
          texture_(texture),
          width_(width),
          height_(height),
          opaqueTop_(opaqueTop),
          opaqueBottom_(opaqueBottom) {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->live.insert(this);
    }
    ~SdlTexture() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->live.erase(this);
        dropStretched();
        if (texture_) SDL_DestroyTexture(texture_);
    }
    int width() const override { return width_; }
    int height() const override { return height_; }

    SDL_Texture* sdl() const { return texture_; }
    const SdlRenderer::Core* core() const { return core_.get(); }
    // Every pixel fully opaque: drawn untinted it can be copied instead of blended (same pixels).
    bool opaque() const { return opaqueTop_ == 0 && opaqueBottom_ == height_; }
    // The longest run of fully opaque rows: drawn unscaled and untinted they can be copied.
    int opaqueTop() const { return opaqueTop_; }
    int opaqueBottom() const { return opaqueBottom_; }
    // The renderer is going away: SDL frees its textures with it.
    void release() {
        dropStretched();
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }

    // The part `source` of this picture stretched to w x h pixels by SDL's own linear filter, the
    // very pixels SDL would blend for a scaled copy, so drawing it unscaled changes nothing on the
    // canvas. Made on the second draw at one size in a row (a size that changes every frame, as in
    // a scale animation, is never kept); at most a few sizes per picture. Null: draw as usual.
    // `rows` gets the band [first, end) of the copy's rows that hold any pixel that is not fully
    // clear: blending the clear rows above and below it would change nothing.
    SDL_Texture* stretched(SDL_Renderer* renderer, const SDL_Rect& source, int w, int h,
                           std::pair<int, int>& rows) const {
        ++uses_;
        for (Stretched& s : stretched_) {
            if (s.w == w && s.h == h && sameRect(s.source, source)) {
                s.lastUse = uses_;
                rows = {s.firstRow, s.endRow};
                return s.texture;
            }
        }
        // A picture may be drawn at a few sizes in turn (lane strips of two widths, drawn one
        // after the other): a size asked for recently counts as asked before.
        auto asked = std::find_if(candidates_.begin(), candidates_.end(), [&](const Stretched& c) {
            return c.w == w && c.h == h && sameRect(c.source, source);
        });
        if (asked == candidates_.end()) {
            if (candidates_.size() >= kMaxStretched) candidates_.erase(candidates_.begin());
            candidates_.push_back(Stretched{source, w, h, nullptr, uses_});
            return nullptr;
        }
        candidates_.erase(asked);
        SDL_Texture* copy = makeStretched(renderer, source, w, h, rows);
        if (!copy) return nullptr;
        if (stretched_.size() >= kMaxStretched) {
            auto oldest = std::min_element(
                stretched_.begin(), stretched_.end(),
                [](const Stretched& a, const Stretched& b) { return a.lastUse < b.lastUse; });
            SDL_DestroyTexture(oldest->texture);
            stretched_.erase(oldest);
        }
        stretched_.push_back(Stretched{source, w, h, copy, uses_, rows.first, rows.second});
        return copy;
    }

private:
    struct Stretched {
        SDL_Rect source{};
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
        unsigned long long lastUse = 0;
        int firstRow = 0, endRow = 0;  // the rows with something to blend
    };
    static constexpr std::size_t kMaxStretched = 4;

    static bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    }

    SDL_Texture* makeStretched(SDL_Renderer* renderer, const SDL_Rect& source, int w, int h,
                               std::pair<int, int>& rows) const {
        SDL_Texture* copy = SDL_CreateTexture(renderer, kPixelFormat, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!copy) return nullptr;
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        SDL_Rect clip{};
        SDL_bool clipped = SDL_RenderIsClipEnabled(renderer);
        if (clipped) SDL_RenderGetClipRect(renderer, &clip);
        bool ok = SDL_SetRenderTarget(renderer, copy) == 0;
        if (ok) {
            // A plain stretch: no blending, no tint (both come when the copy is drawn).
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(texture_, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture_, 255);
            ok = SDL_RenderCopy(renderer, texture_, &source, nullptr) == 0;
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
            rows = {0, h};
            std::vector<Uint32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            if (ok && SDL_RenderReadPixels(renderer, nullptr, kPixelFormat, pixels.data(), w * 4) == 0) {
                auto visible = [&](int y) {
                    const Uint32* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
                    return std::any_of(row, row + w, [](Uint32 p) { return (p >> 24) != 0; });
                };
                while (rows.first < h && !visible(rows.first)) ++rows.first;
                while (rows.second > rows.first && !visible(rows.second - 1)) --rows.second;
            }
        }
        SDL_SetRenderTarget(renderer, previous);
        SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
        if (!ok) {
            SDL_DestroyTexture(copy);
            return nullptr;
        }
        SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
        return copy;
    }

    void dropStretched() {
        for (Stretched& s : stretched_)
            if (s.texture) SDL_DestroyTexture(s.texture);
        stretched_.clear();
    }

    std::shared_ptr<SdlRenderer::Core> core_;
    SDL_Texture* texture_;
    int width_;
    int height_;
    int opaqueTop_, opaqueBottom_;
    // The kept stretches are a cache: drawing through a const texture may fill it.
    mutable std::vector<Stretched> stretched_;
    mutable std::vector<Stretched> candidates_;  // sizes asked for once lately, oldest first
    mutable unsigned long long uses_ = 0;
};

bool sameRect(const Rect& a, const Rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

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
    core->software = true;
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
    core->software = info.name && std::strcmp(info.name, "software") == 0;
    std::unique_ptr<SdlRenderer> made(new SdlRenderer(std::move(core), nullptr, target, hasVsync));
    SDL_AddEventWatch(watchEvents, made.get());
    return made;
}

SdlRenderer::~SdlRenderer() {
    if (target_) SDL_DelEventWatch(watchEvents, this);
    // The kept quads let go of their textures first: a texture's end takes the lock below.
    frame_.clear();
    shown_.clear();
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
    int bestTop = 0, bestBottom = 0, runTop = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = &image.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch)];
        bool opaque = true;
        for (int x = 0; opaque && x < image.width; ++x) opaque = row[4 * x + 3] == 255;
        if (!opaque) {
            runTop = y + 1;
        } else if (y + 1 - runTop > bestBottom - bestTop) {
            bestTop = runTop;
            bestBottom = y + 1;
        }
    }
    return std::make_shared<SdlTexture>(core_, texture, image.width, image.height, bestTop, bestBottom);
}

int SdlRenderer::watchEvents(void* self, SDL_Event* event) {
    auto* renderer = static_cast<SdlRenderer*>(self);
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        renderer->canvasLost_.store(true);
        renderer->windowDirty_.store(true);
    } else if (event->type == SDL_WINDOWEVENT) {
        switch (event->window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                SDL_Window* window = SDL_RenderGetWindow(renderer->core_->renderer);
                if (window && event->window.windowID == SDL_GetWindowID(window))
                    renderer->windowDirty_.store(true);
                break;
            }
            default:
                break;
        }
    }
    return 0;
}

bool SdlRenderer::sameQuads(const std::vector<Quad>& a, const std::vector<Quad>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Quad &p = a[i], &q = b[i];
        // The same texture object: kept alive by the quads, its address cannot have been reused.
        if (p.texture != q.texture || !sameRect(p.source, q.source) || !(p.tint == q.tint)) return false;
        for (int c = 0; c < 4; ++c)
            if (!(p.corners[c] == q.corners[c])) return false;
        if (p.clip.has_value() != q.clip.has_value() || (p.clip && !sameRect(*p.clip, *q.clip))) return false;
    }
    return true;
}

void SdlRenderer::beginFrame(Color clear) {
    frame_.clear();
    frameClear_ = clear;
    framePending_ = true;
}

void SdlRenderer::drawQuad(const Texture& texture, const Rect& source, const Vec2 corners[4], Color tint) {
    const auto* sdlTexture = dynamic_cast<const SdlTexture*>(&texture);
    if (!sdlTexture || !sdlTexture->sdl() || sdlTexture->core() != core_.get()) return;
    if (source.x1 <= source.x0 || source.y1 <= source.y0) return;
    Quad quad{sdlTexture->shared_from_this(),
              source,
              {corners[0], corners[1], corners[2], corners[3]},
              tint,
              currentClip()};
    if (framePending_) {
        frame_.push_back(std::move(quad));
        return;
    }
    // Drawn after the frame was read back: straight onto the canvas, which then holds it too.
    if (target_) SDL_SetRenderTarget(core_->renderer, target_);
    setClip(quad.clip);
    draw(quad);
    shown_.push_back(std::move(quad));
    canvasChanged_ = true;
}

void SdlRenderer::finishFrame() {
    if (!framePending_) return;
    framePending_ = false;
    if (canvasLost_.exchange(false)) canvasValid_ = false;
    if (canvasValid_ && frameClear_ == shownClear_ && sameQuads(frame_, shown_)) {
        frame_.clear();
        return;
    }
    SDL_Renderer* r = core_->renderer;
    if (target_) SDL_SetRenderTarget(r, target_);
    // The whole canvas is cleared; each quad then draws under the clip it was given with.
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, frameClear_.r, frameClear_.g, frameClear_.b, frameClear_.a);
    SDL_RenderClear(r);
    std::optional<Rect> clip;
    for (const Quad& quad : frame_) {
        if (quad.clip.has_value() != clip.has_value() || (quad.clip && !sameRect(*quad.clip, *clip))) {
            setClip(quad.clip);
            clip = quad.clip;
        }
        draw(quad);
    }
    shown_.swap(frame_);
    frame_.clear();
    shownClear_ = frameClear_;
    canvasValid_ = true;
    canvasChanged_ = true;
    ++canvasDraws_;
}

namespace {
// An unscaled, untinted copy of a picture with a band of fully opaque rows: the band is copied, the
// rows above and below it blended (per pixel the same result, at a fraction of the cost). Whole
// pixel rows, placed where SDL places the whole copy. False when there is no band worth splitting.
bool drawOpaqueBand(SDL_Renderer* r, const SdlTexture& texture, const SDL_Rect& src, const SDL_FRect& dst) {
    constexpr int kWorthIt = 32;  // rows
    int top = std::max(src.y, texture.opaqueTop()), bottom = std::min(src.y + src.h, texture.opaqueBottom());
    if (bottom - top < kWorthIt || texture.opaque()) return false;
    SDL_Texture* tex = texture.sdl();
    int y0 = static_cast<int>(dst.y);  // SDL's own whole-pixel place of the copy
    auto part = [&](int from, int to, SDL_BlendMode mode) {
        if (to <= from) return;
        SDL_Rect rows{src.x, from, src.w, to - from};
        SDL_FRect at{dst.x, static_cast<float>(y0 + (from - src.y)), dst.w, static_cast<float>(to - from)};
        SDL_SetTextureBlendMode(tex, mode);
        SDL_RenderCopyF(r, tex, &rows, &at);
    };
    part(src.y, top, SDL_BLENDMODE_BLEND);
    part(top, bottom, SDL_BLENDMODE_NONE);
    part(bottom, src.y + src.h, SDL_BLENDMODE_BLEND);
    return true;
}
}  // namespace

void SdlRenderer::draw(const Quad& quad) {
    const auto* sdlTexture = static_cast<const SdlTexture*>(quad.texture.get());
    SDL_Texture* tex = sdlTexture->sdl();
    if (!tex) return;
    SDL_Renderer* r = core_->renderer;
    const Rect& source = quad.source;
    const Vec2* corners = quad.corners;
    Color tint = quad.tint;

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
            SDL_BlendMode mode =
                sdlTexture->opaque() && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            SDL_SetTextureBlendMode(tex, mode);
            // SDL's software renderer blends a scaled copy from a stretch into a surface of the
            // destination's whole-pixel size; a kept stretch gives the same pixels (not under a
            // clip, where SDL stretches only the visible part).
            int iw = static_cast<int>(dst.w), ih = static_cast<int>(dst.h);
            if (core_->software && (iw != src.w || ih != src.h) && iw > 0 && ih > 0 && !quad.clip) {
                std::pair<int, int> rows{0, ih};
                SDL_Texture* copy = sdlTexture->stretched(r, src, iw, ih, rows);
                if (copy) {
                    if (rows.second <= rows.first) return;  // nothing but clear pixels
                    SDL_SetTextureBlendMode(copy, mode);
                    SDL_SetTextureColorMod(copy, tint.r, tint.g, tint.b);
                    SDL_SetTextureAlphaMod(copy, tint.a);
                    // Only the rows that hold something: SDL places a copy at whole pixels, so the
                    // band lands on exactly the pixels it would cover in the whole copy.
                    SDL_Rect band{0, rows.first, iw, rows.second - rows.first};
                    SDL_FRect at{static_cast<float>(static_cast<int>(dst.x)),
                                 static_cast<float>(static_cast<int>(dst.y) + rows.first),
                                 static_cast<float>(iw), static_cast<float>(band.h)};
                    SDL_RenderCopyF(r, copy, &band, &at);
                    return;
                }
            }
            if (core_->software && iw == src.w && ih == src.h && tint.a == 255 &&
                drawOpaqueBand(r, *sdlTexture, src, dst))
                return;
            SDL_RenderCopyF(r, tex, &src, &dst);
        } else {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);  // a turned copy has clear corners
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
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r, tex, vertices, 4, kIndices, 6);
}

bool SdlRenderer::readCanvas(Image& out) {
    finishFrame();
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

void SdlRenderer::setClip(const std::optional<Rect>& clip) {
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

void SdlRenderer::setFitPolicy(FitPolicy policy) {
    if (policy == policy_) return;
    policy_ = policy;
    windowDirty_ = true;
}

void SdlRenderer::present() {
    finishFrame();
    SDL_Renderer* r = core_->renderer;
    if (!target_) {
        if (canvasChanged_) SDL_RenderFlush(r);
        canvasChanged_ = false;
        return;
    }
    // A window that shows this canvas already, at this size, is left as it is.
    int width = 0, height = 0;
    if (SDL_Window* window = SDL_RenderGetWindow(r)) SDL_GetWindowSize(window, &width, &height);
    bool dirty = windowDirty_.exchange(false);
    if (!canvasChanged_ && !dirty && width == presentedWidth_ && height == presentedHeight_) return;
    canvasChanged_ = false;
    presentedWidth_ = width;
    presentedHeight_ = height;
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // In output pixels, which a high-density display has more of than window points.
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(r, &outputWidth, &outputHeight);
    const Rect area = canvasArea(policy_, outputWidth, outputHeight, kCanvasSize);
    const SDL_Rect shown{static_cast<int>(area.x0), static_cast<int>(area.y0), static_cast<int>(area.width()),
                         static_cast<int>(area.height())};
    SDL_RenderCopy(r, target_, nullptr, &shown);
    SDL_RenderPresent(r);
    SDL_SetRenderTarget(r, target_);
}

}  // namespace engine
