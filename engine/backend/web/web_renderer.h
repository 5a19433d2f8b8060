// Renderer on WebGL (1 or 2) through the page's canvas, whose drawing buffer is the 1280 x 720
// canvas itself: the page's style scales it to the window with its proportions kept. Main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/core/renderer.h"

namespace engine {

class WebRenderer : public Renderer {
public:
    // A renderer on the canvas element named by the CSS selector `canvas` ("#canvas"). Null, with
    // the reason in `error`, when the browser gives no WebGL context.
    static std::unique_ptr<WebRenderer> create(const std::string& canvas, std::string& error);
    ~WebRenderer() override;

    std::shared_ptr<Texture> createTexture(const Image& image) override;
    void beginFrame(Color clear) override;
    void drawQuad(const Texture& texture, const Rect& source, const Vec2 corners[4], Color tint) override;
    bool readCanvas(Image& out) override;
    void present() override;

    // "WebGL 2", "WebGL 1"
    const std::string& apiName() const;

    struct Gl;

protected:
    void applyClip(const Rect* clip) override;

private:
    explicit WebRenderer(std::shared_ptr<Gl> gl);
    std::shared_ptr<Gl> gl_;
};

}  // namespace engine
