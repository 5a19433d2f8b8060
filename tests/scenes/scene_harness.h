// In-process harness for screen tests: a whole engine on the headless backends with a fixed
// clock, a package folder of the test's choosing, and finger input in canvas points.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/curl/curl_http_transport.h"
#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"

namespace scenes {

inline constexpr double kFrame = 1.0 / 60.0;

// A package folder made of links to the real package's files, minus the ones a test leaves out.
class TestPackage {
public:
    explicit TestPackage(const std::vector<std::string>& leaveOut = {},
                         const std::vector<std::string>& onlyFolders = {"", "fonts"}) {
        namespace fs = std::filesystem;
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("pianogame-scene-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::path source = PIANO_ASSETS_DIR;
        for (const std::string& folder : onlyFolders) {
            fs::path from = source / folder;
            if (!fs::is_directory(from)) continue;
            fs::create_directories(dir_ / folder);
            for (const auto& entry : fs::directory_iterator(from)) {
                if (!entry.is_regular_file()) continue;
                std::string rel = folder.empty() ? entry.path().filename().string()
                                                 : folder + "/" + entry.path().filename().string();
                bool skip = false;
                for (const auto& name : leaveOut) skip = skip || name == rel;
                if (!skip) fs::create_symlink(entry.path(), dir_ / rel);
            }
        }
    }
    ~TestPackage() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
};

// One play request read back from an audio log: the sample path, the gain and the engine time.
struct LoggedPlay {
    std::string path;
    double gain;
    double time;
};

// The play requests in an audio log, in the order made (preloads left out).
inline std::vector<LoggedPlay> loggedPlays(const std::string& file) {
    std::vector<LoggedPlay> found;
    std::ifstream in(file);
    std::string line;
    const std::string marker = "\"op\": \"play\", \"path\": \"";
    while (std::getline(in, line)) {
        auto at = line.find(marker);
        if (at == std::string::npos) continue;
        at += marker.size();
        std::string path = line.substr(at, line.find('"', at) - at);
        std::size_t gainAt = line.find("\"gain\": ");
        double gain = gainAt == std::string::npos ? 0.0 : std::stod(line.substr(gainAt + 8));
        std::size_t timeAt = line.find("\"t\": ");
        double time = timeAt == std::string::npos ? -1.0 : std::stod(line.substr(timeAt + 5));
        found.push_back({path, gain, time});
    }
    return found;
}

// The sample paths of an audio log's play requests, in order.
inline std::vector<std::string> playedPaths(const std::string& file) {
    std::vector<std::string> paths;
    for (const LoggedPlay& play : loggedPlays(file)) paths.push_back(play.path);
    return paths;
}

class Harness {
public:
    // `audioLogFile`: where the effect player logs every preload and play ("" for none).
    explicit Harness(const std::string& packageDir, const std::string& audioLogFile = "")
        : writable_(packageDir + "-writable") {
        engine::EngineSetup setup;
        setup.packageDir = packageDir;
        setup.writableDir = writable_;
        setup.audioLogFile = audioLogFile;
        setup.images = std::make_unique<engine::SdlImageDecoder>();
        setup.fonts =
            std::make_unique<engine::SdlFontRenderer>(engine::SdlFontRenderer::findDefaultFont(packageDir));
        setup.sound = engine::createHeadlessSoundDevice("");
        setup.http = engine::createCurlHttpTransport();
        engine_ = std::make_unique<engine::Engine>(std::move(setup));
        engine_->director().setViewFactory([](const std::string& title) -> std::shared_ptr<engine::View> {
            std::string error;
            return engine::SdlSurfaceView::create(title, error);
        });
    }
    ~Harness() {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(writable_, ec);
    }

    engine::Engine& engine() { return *engine_; }
    engine::Director& director() { return engine_->director(); }

    // One fixed step, after background work has been delivered (as the fixed-step host does).
    void frame() {
        engine_->work().waitIdle();
        director().frame(kFrame);
    }
    // Frames until the engine clock reaches `seconds` (engine time, not counting background).
    void runUntil(double seconds) {
        while (director().time() + 1e-9 < seconds) frame();
    }

    // A tap: finger down, one frame, finger up, one frame.
    void tap(float x, float y, int finger = 0) {
        director().touchBegan(finger, {x, y});
        frame();
        director().touchEnded(finger, {x, y});
        frame();
    }

    std::string sceneName() const {
        engine::Scene* scene = engine_->director().runningScene();
        return scene ? scene->dumpName() : "";
    }
    // The screen layer of the running scene (its first child), cast to the screen's class.
    template <class Screen>
    Screen* screen() const {
        engine::Scene* scene = engine_->director().runningScene();
        if (!scene || scene->children().empty()) return nullptr;
        return dynamic_cast<Screen*>(scene->children().front().get());
    }

private:
    std::string writable_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace scenes
