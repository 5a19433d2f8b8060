// Stand-ins for the backends in engine unit tests: a renderer that records its draw calls, a picture
// decoder of a tiny text format, and a font renderer that makes blank pictures sized by the text.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/main_queue.h"
#include "engine/core/node.h"
#include "engine/core/renderer.h"
#include "engine/core/view.h"
#include "engine/core/work_tracker.h"
#include "engine/services/pictures/font_renderer.h"
#include "engine/services/pictures/image_decoder.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"

namespace enginetest {

// A clear picture of w x h made in memory (no files), under `name`.
inline std::shared_ptr<engine::PictureData> blank(int w, int h, const std::string& name = "blank") {
    engine::Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    return engine::PictureData::create(name, std::move(image));
}

class FakeTexture : public engine::Texture {
public:
    FakeTexture(int w, int h, int id) : w_(w), h_(h), id_(id) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    int id() const { return id_; }

private:
    int w_, h_, id_;
};

struct DrawCall {
    int texture;  // FakeTexture id
    int width, height;
    engine::Rect source;
    engine::Vec2 corners[4];
};

class FakeRenderer : public engine::Renderer {
public:
    std::shared_ptr<engine::Texture> createTexture(const engine::Image& image) override {
        ++uploads;
        return std::make_shared<FakeTexture>(image.width, image.height, uploads);
    }
    void beginFrame(engine::Color) override {
        ++frames;
        draws.clear();
    }
    void drawQuad(const engine::Texture& texture, const engine::Rect& source, const engine::Vec2 corners[4],
                  engine::Color) override {
        auto& t = static_cast<const FakeTexture&>(texture);
        DrawCall call{t.id(), t.width(), t.height(), source, {}};
        for (int i = 0; i < 4; ++i) call.corners[i] = corners[i];
        draws.push_back(call);
    }
    bool readCanvas(engine::Image&) override { return false; }
    void present() override {}

    int uploads = 0;
    int frames = 0;
    std::vector<DrawCall> draws;
};

class FakeView : public engine::View {
public:
    const std::string& title() const override { return title_; }
    void setDesignResolution(engine::Size size, engine::FitPolicy) override { design_ = size; }
    engine::Size designSize() const override { return design_; }
    engine::Renderer& renderer() override { return renderer_; }
    FakeRenderer renderer_;

private:
    std::string title_ = "test";
    engine::Size design_{};
};

// Pictures are files whose text is "PIC <width> <height>"; anything else fails to decode, except
// "RAW <width> <height>", a format this decoder decodes but whose size it cannot read first (as a
// careless backend might). The decoder notes the thread it ran on, so tests can see the loader
// thread at work, and the threads that released their state.
class FakeDecoder : public engine::ImageDecoder {
public:
    bool decode(const std::string& bytes, engine::Image& out, std::string& error) const override {
        lastThread = std::this_thread::get_id();
        ++decodes;
        int w = 0, h = 0;
        if ((std::sscanf(bytes.c_str(), "PIC %d %d", &w, &h) != 2 &&
             std::sscanf(bytes.c_str(), "RAW %d %d", &w, &h) != 2) ||
            w <= 0 || h <= 0 || w > 8192 || h > 8192) {
            error = "not a fake picture";
            return false;
        }
        out.width = w;
        out.height = h;
        out.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 0xff);
        return true;
    }
    bool readSize(const std::string& bytes, int& w, int& h) const override {
        return std::sscanf(bytes.c_str(), "PIC %d %d", &w, &h) == 2;
    }
    void releaseThread() const override {
        std::lock_guard<std::mutex> lock(releasedMutex);
        released.push_back(std::this_thread::get_id());
    }
    mutable std::thread::id lastThread;
    mutable std::atomic<int> decodes{0};
    mutable std::mutex releasedMutex;
    mutable std::vector<std::thread::id> released;
};

// A text renders as (10 * bytes) x pointSize; records what it was asked.
class FakeFonts : public engine::FontRenderer {
public:
    engine::Image render(const std::string& fontFile, int pointSize, const std::string& text, engine::Color,
                         engine::TextAlign) override {
        ++renders;
        lastFont = fontFile;
        engine::Image image;
        if (text.empty()) return image;
        image.width = int(text.size()) * 10;
        image.height = pointSize;
        image.rgba.assign(std::size_t(image.width) * std::size_t(image.height) * 4, 0);
        return image;
    }
    int renders = 0;
    std::string lastFont;
};

// A director running one empty scene, stepped by hand.
struct Stage {
    engine::MainQueue queue;
    engine::Director director{queue};
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();

    Stage() { director.runWithScene(scene); }
    void frames(int count, double dt) {
        for (int i = 0; i < count; ++i) director.frame(dt);
    }
};

// A package folder ("pkg") and a writable folder ("w") in a fresh temporary folder, with the files
// service and a texture cache over them (pictures decoded by FakeDecoder). Removed when it goes.
struct PictureFolders {
    std::filesystem::path dir;
    FakeDecoder decoder;
    engine::MainQueue queue;
    engine::WorkTracker work;
    std::unique_ptr<engine::Files> files;
    std::unique_ptr<engine::TextureCache> cache;

    explicit PictureFolders(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "pkg");
        files = std::make_unique<engine::Files>((dir / "pkg").string(), (dir / "w").string());
        cache = std::make_unique<engine::TextureCache>(*files, decoder, queue, work);
    }
    ~PictureFolders() {
        cache.reset();
        std::filesystem::remove_all(dir);
    }
    PictureFolders(const PictureFolders&) = delete;
    PictureFolders& operator=(const PictureFolders&) = delete;

    // Writes a file of the package ("sub/x.png" needs the folder "sub" made first).
    void writePackage(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / "pkg" / name, std::ios::binary | std::ios::trunc) << bytes;
    }
};

}  // namespace enginetest
