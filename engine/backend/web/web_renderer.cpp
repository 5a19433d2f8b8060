// WebGL drawing: one textured quad a draw call, straight-alpha blending as the desktop renderer
// blends, linear filtering, clips as scissor rectangles (canvas points and GL share the
// bottom-left origin). Textures dropped on a worker thread are deleted by the main thread at the
// next frame, since only it holds the context.
#include "engine/backend/web/web_renderer.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/canvas.h"
#include "engine/core/log.h"

namespace engine {

// State shared between the renderer and the textures it makes. Each WebTexture holds a shared_ptr
// to it, so the mutex, the list and the `alive` flag stay valid for a texture that outlives the
// renderer.
struct WebRenderer::Gl {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::string api;
    GLuint program = 0;
    GLuint buffer = 0;
    // -1 is the value GL itself gives for a name it can't find in the program; create() fills
    // these in after linking.
    GLint position = -1, uv = -1, tint = -1, picture = -1;
    std::mutex mutex;  // guards `dropped`
    std::vector<GLuint> dropped;
    // Cleared when the renderer goes, after which a texture must not call GL for its id.
    bool alive = true;

    // Needs the context, so it runs on the main thread, from beginFrame() and the renderer's
    // destructor. The lock keeps a worker from appending between the delete and the clear, which
    // would lose that id undeleted.
    void deleteDropped() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!dropped.empty()) glDeleteTextures(static_cast<GLsizei>(dropped.size()), dropped.data());
        dropped.clear();
    }
};

namespace {

// Owns one GL texture id, which is given back when the last shared_ptr to the texture goes, on
// whichever thread that happens.
class WebTexture : public Texture {
public:
    WebTexture(std::shared_ptr<WebRenderer::Gl> gl, GLuint id, int width, int height)
        : gl_(std::move(gl)), id_(id), width_(width), height_(height) {}
    ~WebTexture() override {
        // On the main thread the id is deleted at once, unless the renderer has already destroyed
        // the context. Any other thread only queues it for deleteDropped().
        if (emscripten_is_main_runtime_thread()) {
            if (gl_->alive) glDeleteTextures(1, &id_);
            return;
        }
        std::lock_guard<std::mutex> lock(gl_->mutex);
        gl_->dropped.push_back(id_);
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    GLuint id() const { return id_; }

private:
    std::shared_ptr<WebRenderer::Gl> gl_;
    GLuint id_;
    int width_, height_;
};

// Maps canvas points, origin bottom-left, to GL's -1 ... 1 range. The point (960, 180) becomes
// (960 / 640 - 1, 180 / 360 - 1) = (0.5, -0.5).
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 uv;
varying vec2 v_uv;
void main() {
    v_uv = uv;
    gl_Position = vec4(position / vec2(640.0, 360.0) - 1.0, 0.0, 1.0);
}
)";

// The tint multiplies colour and alpha alike: opaque white leaves the picture as it is, and a
// lower tint alpha fades it through the blending set up in create().
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
uniform vec4 tint;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(picture, v_uv) * tint;
}
)";

// Returns 0, with the compiler's log in `error`, when the source does not compile; GL never gives
// 0 to a real shader, so callers can test for it.
GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

WebRenderer::WebRenderer(std::shared_ptr<Gl> gl) : gl_(std::move(gl)) {}

// The order matters: queued ids are deleted while the context still exists, then `alive` is
// cleared so that surviving textures leave GL alone, and only then does the context go.
WebRenderer::~WebRenderer() {
    gl_->deleteDropped();
    gl_->alive = false;
    emscripten_webgl_destroy_context(gl_->context);
}

std::unique_ptr<WebRenderer> WebRenderer::create(const std::string& canvas, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    // The page's tests read the canvas back after it was shown.
    attributes.preserveDrawingBuffer = true;
    auto gl = std::make_shared<Gl>();
    // WebGL 2 is tried first and WebGL 1 is the fallback. The shaders are written in the older
    // GLSL ES that both accept.
    for (int version : {2, 1}) {
        attributes.majorVersion = version;
        gl->context = emscripten_webgl_create_context(canvas.c_str(), &attributes);
        if (gl->context > 0) {
            gl->api = "WebGL " + std::to_string(version);
            break;
        }
    }
    if (gl->context <= 0) {
        error = "the browser gives no WebGL context on " + canvas;
        return nullptr;
    }
    // GL calls act on the current context, so this comes before the first of them.
    emscripten_webgl_make_context_current(gl->context);
    emscripten_set_canvas_element_size(canvas.c_str(), kCanvasWidth, kCanvasHeight);
    GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, error);
    // A failed vertex shader skips the fragment one and leaves 0 here, so the single test below
    // covers both and `error` keeps the first reason.
    GLuint fragment = vertex ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!fragment) {
        emscripten_webgl_destroy_context(gl->context);
        return nullptr;
    }
    gl->program = glCreateProgram();
    glAttachShader(gl->program, vertex);
    glAttachShader(gl->program, fragment);
    glLinkProgram(gl->program);
    // GL only marks an attached shader for deletion and frees it together with the program, so
    // this does no harm to the link result.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(gl->program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "the shaders do not link";
        emscripten_webgl_destroy_context(gl->context);
        return nullptr;
    }
    glUseProgram(gl->program);
    gl->position = glGetAttribLocation(gl->program, "position");
    gl->uv = glGetAttribLocation(gl->program, "uv");
    gl->tint = glGetUniformLocation(gl->program, "tint");
    gl->picture = glGetUniformLocation(gl->program, "picture");
    glUniform1i(gl->picture, 0);
    glGenBuffers(1, &gl->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, gl->buffer);
    glEnableVertexAttribArray(static_cast<GLuint>(gl->position));
    glEnableVertexAttribArray(static_cast<GLuint>(gl->uv));
    // A vertex is four floats, x y u v, so the stride is 16 bytes and uv starts at byte 8. The
    // pointers stay tied to this buffer, which lets drawQuad() refill it without setting them
    // again.
    glVertexAttribPointer(static_cast<GLuint>(gl->position), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          nullptr);
    glVertexAttribPointer(static_cast<GLuint>(gl->uv), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnable(GL_BLEND);
    // Straight (not premultiplied) alpha, as the pictures are decoded; the canvas stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glViewport(0, 0, kCanvasWidth, kCanvasHeight);
    return std::unique_ptr<WebRenderer>(new WebRenderer(std::move(gl)));
}

const std::string& WebRenderer::apiName() const {
    return gl_->api;
}

// Uploads the picture top row first, so v = 0 is its top edge; drawQuad() relies on that. Returns
// null for an empty picture or one too large for the context.
std::shared_ptr<Texture> WebRenderer::createTexture(const Image& image) {
    if (image.empty()) return nullptr;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (image.width > maxSide || image.height > maxSide) {
        logTagged(LogPriority::Warn, "render", "picture of %d x %d is over the %d pixels a side WebGL holds",
                  image.width, image.height, maxSide);
        return nullptr;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Pictures of any size: no mipmaps and edges clamped, which WebGL 1 asks of them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    return std::make_shared<WebTexture>(gl_, id, image.width, image.height);
}

// glClear obeys the scissor rectangle, so the test is switched off to clear the whole canvas, and
// a clip still in force is applied again afterwards.
void WebRenderer::beginFrame(Color clear) {
    gl_->deleteDropped();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (const std::optional<Rect> clip = currentClip()) applyClip(&*clip);
}

// Corners come in the order bottom-left, bottom-right, top-right, top-left. The texture must be
// one made by createTexture(), since it is cast without a check.
void WebRenderer::drawQuad(const Texture& texture, const Rect& source, const Vec2 corners[4], Color tint) {
    const auto& t = static_cast<const WebTexture&>(texture);
    const float w = static_cast<float>(t.width()), h = static_cast<float>(t.height());
    const float u0 = source.x0 / w, u1 = source.x1 / w;
    // The source's top row is y0; the quad's bottom corners take its bottom row.
    const float vTop = source.y0 / h, vBottom = source.y1 / h;
    Vec2 c[4] = {corners[0], corners[1], corners[2], corners[3]};
    // True only for an axis-aligned quad that is not mirrored; rotated, flipped or empty quads
    // keep their exact corners.
    const bool upright = c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x &&
                         c[1].x > c[0].x && c[3].y > c[0].y;
    if (upright) {
        // An upright picture lands on whole pixels, as the desktop renderer places its copies:
        // the top-left corner and the size each cut to whole pixels (y counted down from the top).
        const float left = std::trunc(c[0].x), top = std::trunc(kCanvasHeight - c[3].y);
        // For example, corners from (10.6, 20.4) to (110.9, 70.8) give left 10, top trunc(649.2) =
        // 649, width 100 and height 50, so the quad covers x 10 ... 110 and y 21 ... 71.
        const float width = std::trunc(c[1].x - c[0].x), height = std::trunc(c[3].y - c[0].y);
        c[0] = c[3] = {left, 0.0f};
        c[1] = c[2] = {left + width, 0.0f};
        c[3].y = c[2].y = kCanvasHeight - top;
        c[0].y = c[1].y = kCanvasHeight - top - height;
    }
    // Strip order, so the last two corners swap places: the triangles are 0-1-2 and 1-2-3 of this
    // list.
    const float vertices[] = {
        c[0].x, c[0].y, u0, vBottom,  // bottom-left
        c[1].x, c[1].y, u1, vBottom,  // bottom-right
        c[3].x, c[3].y, u0, vTop,     // top-left
        c[2].x, c[2].y, u1, vTop,     // top-right
    };
    glBindTexture(GL_TEXTURE_2D, t.id());
    glUniform4f(gl_->tint, tint.r / 255.0f, tint.g / 255.0f, tint.b / 255.0f, tint.a / 255.0f);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void WebRenderer::applyClip(const Rect* clip) {
    if (!clip) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Edges are rounded rather than the size, so two clips that share an edge still meet exactly.
    // From 10.4 to 20.6 becomes 10 to 21, a width of 11.
    const int x0 = static_cast<int>(std::lround(clip->x0)), y0 = static_cast<int>(std::lround(clip->y0));
    const int x1 = static_cast<int>(std::lround(clip->x1)), y1 = static_cast<int>(std::lround(clip->y1));
    // GL rejects a negative size, so an inverted clip becomes an empty one that hides everything.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Gives the canvas as RGBA with the top row first, the same layout createTexture() takes.
bool WebRenderer::readCanvas(Image& out) {
    out.width = kCanvasWidth;
    out.height = kCanvasHeight;
    out.rgba.assign(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight * 4, 0);
    glReadPixels(0, 0, kCanvasWidth, kCanvasHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL reads bottom row first.
    const std::size_t stride = static_cast<std::size_t>(kCanvasWidth) * 4;
    std::vector<std::uint8_t> row(stride);
    // Swaps rows in pairs from the outside in: 0 with 719, and last 359 with 360.
    for (int y = 0; y < kCanvasHeight / 2; ++y) {
        std::uint8_t* a = &out.rgba[static_cast<std::size_t>(y) * stride];
        std::uint8_t* b = &out.rgba[static_cast<std::size_t>(kCanvasHeight - 1 - y) * stride];
        std::copy(a, a + stride, row.data());
        std::copy(b, b + stride, a);
        std::copy(row.data(), row.data() + stride, b);
    }
    return glGetError() == GL_NO_ERROR;
}

void WebRenderer::present() {
    // The browser shows the canvas when the animation frame returns.
    glFlush();
}

}  // namespace engine
