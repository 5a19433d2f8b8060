// The desktop host: engine set-up with the SDL or headless backends, the game's start, the frame
// loop with its clock, input and life-cycle forwarding, script commands, and the orderly end.
#include "host/desktop/desktop_host.h"

#include <SDL.h>
#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/backend/curl/curl_http_transport.h"
#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/rtmidi/rtmidi_midi_backend.h"
#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/backend/sdl/sdl_image_decoder.h"
#include "engine/backend/sdl/sdl_sound.h"
#include "engine/backend/sdl/sdl_surface_view.h"
#include "engine/backend/sdl/sdl_window_view.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/work_tracker.h"
#include "engine/engine.h"
#include "engine/services/midi/midi_watcher.h"
#include "engine/services/net/http_client.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/store/files.h"
#include "game/app/score_server_address.h"
#include "game/challenge/my_song_outcome.h"
#include "game/challenge/my_songs.h"
#include "host/desktop/frame_clock.h"
#include "host/desktop/sdl_key_input.h"
#include "host/desktop/sdl_touch_input.h"
#include "host/score_server/score_server.h"

// The game's entry point (the phone's host calls it with its JNI environment and activity). It
// returns the application object, which the host owns.
std::unique_ptr<engine::Application> pianogame_native_start(void* env, void* activity);

namespace host {

namespace {

// SIGINT and SIGTERM end the loop so the program still shuts down in order.
std::atomic<bool> g_stopRequested{false};
void onStopSignal(int) {
    g_stopRequested.store(true);
}

// The key that switches the window to fullscreen and back (an SDL key name, as scripts give keys).
constexpr const char* kFullscreenKey = "F11";

bool hasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The video drivers to try: the user's SDL_VIDEODRIVER, else the desktop's own (Wayland, X11).
// SDL would otherwise fall back to its offscreen driver and "open" a window nobody can see.
std::string videoDrivers() {
    if (hasEnv("SDL_VIDEODRIVER")) return std::getenv("SDL_VIDEODRIVER");
    std::string drivers;
    if (hasEnv("WAYLAND_DISPLAY")) drivers = "wayland";
    if (hasEnv("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
    return drivers;
}

bool savePng(const engine::Image& image, const std::string& path, std::string& error) {
    // Through a temporary file, so that a reader polling for the file never sees half of it.
    return engine::replaceFile(
        path,
        [&](const std::string& file) {
            SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                   image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (!surface) {
                error = SDL_GetError();
                return false;
            }
            bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
            if (!ok) error = IMG_GetError();
            SDL_FreeSurface(surface);
            return ok;
        },
        error);
}

bool saveText(const std::string& text, const std::string& path, std::string& error) {
    return engine::replaceFile(
        path,
        [&](const std::string& file) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out) error = std::strerror(errno);
            return static_cast<bool>(out);
        },
        error);
}

class DesktopHost {
public:
    DesktopHost(const Options& options, const std::vector<ScriptCommand>& script)
        : options_(options), script_(script) {}

    int run();

private:
    bool startSdl();
    std::unique_ptr<engine::Engine> makeEngine();
    void chooseScoreServer();
    void startMidi();
    void askForContext(const engine::ContextAttributes& attributes);
    std::shared_ptr<engine::View> makeView(const std::string& title);
    void loop();
    void waitForNextTurn(const FrameClock& clock);
    void handInputNow();
    void handleEvent(const SDL_Event& event);
    void runCommand(const ScriptCommand& command);
    void runCapture(const ScriptCommand& command);
    // A MIDI file for the player's own songs (--import, or dropped on the window): imports it, says
    // what became of it, and shows the song list on the player's list unless the splash or a run
    // is on screen (then the list opens there when the player comes to it).
    void importSong(const std::string& path, int track, bool showList);
    void enterBackground();
    void enterForeground();
    // F11: the window fills the screen, or goes back to the window it was.
    void toggleFullscreen();
    engine::Director& director() { return engine_->director(); }

    const Options& options_;
    const std::vector<ScriptCommand>& script_;
    // Declared before the engine, so it outlives every request the engine has under way.
    scoreserver::ScoreServer scoreServer_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Application> app_;
    std::unique_ptr<engine::MidiWatcher> midi_;  // null in headless runs and without a MIDI system
    Uint32 midiArrived_ = 0;                     // the SDL event the MIDI thread wakes the loop with
    double hostTime_ = 0.0;                      // of the current loop turn
    std::weak_ptr<engine::SdlWindowView> window_;
    bool background_ = false;
    bool quit_ = false;
    SdlTouchInput touches_;
    std::vector<engine::Vec2> pendingTapUps_;
    int exitCode_ = 0;
};

std::unique_ptr<engine::Engine> DesktopHost::makeEngine() {
    engine::EngineSetup setup;
    setup.packageDir = options_.assets;
    setup.writableDir = options_.writable;
    setup.logFile = options_.log;
    setup.audioLogFile = options_.audioLog;
    // The player's settings: in $XDG_CONFIG_HOME/pianogame where the desktop names one, else
    // beside the saves in the writable folder.
    if (hasEnv("XDG_CONFIG_HOME")) setup.settingsDir = engine::Files::defaultConfigDir();
    setup.images = std::make_unique<engine::SdlImageDecoder>();
    setup.fonts =
        std::make_unique<engine::SdlFontRenderer>(engine::SdlFontRenderer::findDefaultFont(options_.assets));
    if (options_.headless) {
        // Ctrl-C reaches a long fixed step while it is being mixed, not only between frames.
        setup.sound =
            engine::createHeadlessSoundDevice(options_.audioWav, [] { return g_stopRequested.load(); });
    } else {
        setup.sound = engine::createSdlSoundDevice();
        // No sound card: the game runs silently rather than not at all.
        if (!setup.sound) setup.sound = engine::createHeadlessSoundDevice("");
    }
    setup.http = engine::createCurlHttpTransport();
    auto engine = std::make_unique<engine::Engine>(std::move(setup));
    engine->http().overrideTimeouts(options_.httpConnectTimeout, options_.httpReadTimeout);
    return engine;
}

// The score library's server: the one named by --score-server, else the built-in one serving the
// site folder on 127.0.0.1 (a free port), so the library works without a network.
void DesktopHost::chooseScoreServer() {
    if (!options_.scoreServer.empty()) {
        setScoreServerAddress(options_.scoreServer);
        return;
    }
    std::string site = options_.scoreSite;
    if (site.empty()) {
        std::filesystem::path assets = std::filesystem::path(options_.assets).lexically_normal();
        if (assets.filename().empty()) assets = assets.parent_path();
        site = (assets.parent_path() / "scores").string();
    }
    std::string error;
    if (scoreServer_.start("127.0.0.1", 0, site, error)) {
        setScoreServerAddress(scoreServer_.baseUrl());
        logTagged(engine::LogPriority::Info, "host", "score site %s served at %s", site.c_str(),
                  scoreServer_.baseUrl().c_str());
    } else {
        setScoreServerAddress("");
        logTagged(engine::LogPriority::Warn, "host", "no built-in score server: %s", error.c_str());
    }
}

std::shared_ptr<engine::View> DesktopHost::makeView(const std::string& title) {
    std::string error;
    if (options_.headless) {
        auto view = engine::SdlSurfaceView::create(title, error);
        if (!view)
            logTagged(engine::LogPriority::Error, "host", "cannot make the headless view: %s", error.c_str());
        return view;
    }
    // No waiting for the vertical blank: a fixed-step run goes as fast as it can, and a real-time
    // run paces its frames itself, waiting on input between them (see waitForNextTurn), where a
    // present held up to the next blank would keep a key press waiting for as long.
    auto view = engine::SdlWindowView::create(title, false, error);
    if (!view) {
        logTagged(engine::LogPriority::Error, "host", "cannot open the window: %s", error.c_str());
        return nullptr;
    }
    logTagged(engine::LogPriority::Info, "host", "window renderer %s, vsync %s",
              static_cast<engine::SdlRenderer&>(view->renderer()).driverName().c_str(),
              view->vsync() ? "on" : "off");
    window_ = view;
    return view;
}

void DesktopHost::enterBackground() {
    if (background_) return;
    background_ = true;
    // The phone cancels touches when the app leaves the screen.
    touches_.cancelAll(director());
    app_->onBackground();
}

void DesktopHost::enterForeground() {
    if (!background_) return;
    background_ = false;
    app_->onForeground();
}

void DesktopHost::toggleFullscreen() {
    auto window = window_.lock();
    if (!window) return;  // a headless run has no window to fill the screen with
    std::string error;
    if (!window->toggleFullscreen(error)) {
        logTagged(engine::LogPriority::Warn, "host", "fullscreen cannot be switched: %s", error.c_str());
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    logTagged(engine::LogPriority::Info, "host", "fullscreen %s (%d x %d)",
              window->isFullscreen() ? "on" : "off", w, h);
}

void DesktopHost::handleEvent(const SDL_Event& event) {
    if (midiArrived_ != 0 && event.type == midiArrived_) {
        if (midi_) midi_->poll(hostTime_);
        return;
    }
    if (touches_.handle(event, window_.lock().get(), background_, director())) return;
    // F11 is the window's, as in every desktop program: the game never sees it.
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
        std::strcmp(SDL_GetKeyName(event.key.keysym.sym), kFullscreenKey) == 0) {
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) toggleFullscreen();
        return;
    }
    if (forwardSdlKey(event, background_, director())) return;
    auto ownWindow = [&](Uint32 id) {
        auto window = window_.lock();
        return window && window->windowId() == id;
    };
    // What is left is the program's and the window's life cycle.
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_WINDOWEVENT:
            if (!ownWindow(event.window.windowID)) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    enterForeground();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                const std::string path = event.drop.file;
                SDL_free(event.drop.file);
                importSong(path, 0, true);
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            logTagged(engine::LogPriority::Warn, "host",
                      "the graphics device was reset; pictures may be lost");
            break;
        default:
            break;
    }
}

void DesktopHost::runCommand(const ScriptCommand& c) {
    engine::Vec2 point{c.x, c.y};
    switch (c.op) {
        case ScriptOp::Tap:
            director().touchBegan(0, point);
            pendingTapUps_.push_back(point);
            break;
        case ScriptOp::Down:
            director().touchBegan(c.finger, point);
            break;
        case ScriptOp::Move:
            director().touchMoved(c.finger, point);
            break;
        case ScriptOp::Up:
            director().touchEnded(c.finger, point);
            break;
        case ScriptOp::Background:
            enterBackground();
            break;
        case ScriptOp::Foreground:
            enterForeground();
            break;
        case ScriptOp::KeyDown:
        case ScriptOp::KeyRepeat:
            if (c.file == kFullscreenKey) {
                if (c.op == ScriptOp::KeyDown) toggleFullscreen();
                break;
            }
            director().keyDown(c.file, c.op == ScriptOp::KeyRepeat);
            break;
        case ScriptOp::KeyUp:
            if (c.file != kFullscreenKey) director().keyUp(c.file);
            break;
        case ScriptOp::MidiOn:
            director().noteOn(c.note, c.velocity);
            break;
        case ScriptOp::MidiOff:
            director().noteOff(c.note);
            break;
        case ScriptOp::MidiPedal:
            engine_->effects().setSustainPedal(c.velocity >= 64);
            break;
        case ScriptOp::Wheel:
            director().wheel(point, c.steps);
            break;
        case ScriptOp::Drop:
            importSong(c.file, 0, true);
            break;
        case ScriptOp::Shot:
        case ScriptOp::Tree:
        case ScriptOp::Quit:
            break;  // after the frame, see runCapture()
    }
}

void DesktopHost::importSong(const std::string& path, int track, bool showList) {
    const MySongImport outcome = importMySong(engine_->files(), path, track);
    std::printf("pianogame: %s\n", outcome.notice.c_str());
    std::fflush(stdout);
    presentMySongImport(outcome, showList);
}

void DesktopHost::runCapture(const ScriptCommand& c) {
    std::string error;
    auto cannotWrite = [&] {
        std::fprintf(stderr, "pianogame: script line %d: cannot write '%s': %s\n", c.line, c.file.c_str(),
                     error.c_str());
        exitCode_ = 1;
    };
    if (c.op == ScriptOp::Quit) {
        quit_ = true;
    } else if (c.op == ScriptOp::Tree) {
        if (!saveText(director().dumpTree() + "\n", c.file, error)) cannotWrite();
    } else if (c.op == ScriptOp::Shot) {
        engine::View* view = director().view();
        engine::Image canvas;
        if (!view || !view->renderer().readCanvas(canvas)) {
            std::fprintf(stderr, "pianogame: script line %d: no canvas to take '%s' from\n", c.line,
                         c.file.c_str());
            exitCode_ = 1;
        } else if (!savePng(canvas, c.file, error)) {
            cannotWrite();
        }
    }
}

void DesktopHost::loop() {
    FrameClock clock(options_.fixedDt);
    std::size_t next = 0;
    std::vector<const ScriptCommand*> captures;
    while (true) {
        // The loop keeps turning while the game is in the background (only the engine's frames
        // stop), so the first frame back measures one loop turn, not the time spent away.
        const double dt = clock.beginTurn();
        const double hostTime = clock.hostTime();
        hostTime_ = hostTime;

        if (!options_.headless) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) handleEvent(event);
        }
        if (midi_) midi_->poll(hostTime);
        for (engine::Vec2 point : pendingTapUps_) director().touchEnded(0, point);
        pendingTapUps_.clear();
        captures.clear();
        // A nanosecond of slack absorbs the rounding of decimal step sizes.
        for (; next < script_.size() && script_[next].time <= hostTime + 1e-9; ++next) {
            runCommand(script_[next]);
            if (script_[next].op == ScriptOp::Shot || script_[next].op == ScriptOp::Tree ||
                script_[next].op == ScriptOp::Quit)
                captures.push_back(&script_[next]);
        }

        if (!background_) {
            // Background work (texture loads, downloads, the preload thread) lands before the
            // frame, so a fixed-step run sees it in the same frame every time.
            if (clock.fixedStep()) engine_->work().waitIdle();
            director().frame(dt);
        }
        engine_->effects().advance(dt);  // sound effects keep playing in the background
        for (const ScriptCommand* capture : captures) runCapture(*capture);
        if (!clock.fixedStep()) handInputNow();
        if (engine::View* view = director().view(); view && !background_) view->renderer().present();

        if (director().hasEnded() || quit_ || g_stopRequested.load()) break;
        clock.endTurn();
        waitForNextTurn(clock);
    }
}

// A real-time run hands each key, MIDI note and touch to the game as it arrives: between drawing
// and showing a frame, and while it waits for the next one. Its note then starts
// sounding in the next sound-card period instead of after the next frame (up to 17 ms later).
void DesktopHost::handInputNow() {
    if (options_.headless) return;  // no input but the script, which runs at the start of a turn
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    if (!background_) director().dispatchInputNow();
}

void DesktopHost::waitForNextTurn(const FrameClock& clock) {
    if (clock.fixedStep()) return;
    if (options_.headless) {
        SDL_Delay(static_cast<Uint32>(clock.secondsLeft() * 1000.0));
        return;
    }
    for (double left = clock.secondsLeft(); left > 0.0; left = clock.secondsLeft()) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(left * 1000.0)))) continue;
        handleEvent(event);
        handInputNow();
        if (director().hasEnded() || quit_ || g_stopRequested.load()) return;
    }
}

// SDL with the video and event subsystems on a display (or nothing of them in a headless run).
// False, with the reason on stderr, when there is no display or SDL cannot start.
bool DesktopHost::startSdl() {
    if (options_.headless) {
        if (SDL_Init(0) == 0) return true;
        std::fprintf(stderr, "pianogame: SDL cannot start: %s\n", SDL_GetError());
        return false;
    }
    const char* const advice = "use --headless, or run under xvfb-run";
    std::string drivers = videoDrivers();
    if (drivers.empty()) {
        std::fprintf(stderr, "pianogame: no display available; %s\n", advice);
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "pianogame: no display available (%s); %s\n", SDL_GetError(), advice);
        return false;
    }
    return true;
}

// MIDI keyboards are a player's: a headless run's notes come from its script, so that the same
// script gives the same run whatever is plugged in.
void DesktopHost::startMidi() {
    if (options_.headless) return;
    auto backend = engine::createRtMidiBackend();
    if (!backend) return;
    // Each message wakes the loop where it waits between frames (SDL_PushEvent is thread-safe).
    midiArrived_ = SDL_RegisterEvents(1);
    if (midiArrived_ != static_cast<Uint32>(-1)) {
        backend->setArrivalNotice([type = midiArrived_] {
            SDL_Event event{};
            event.type = type;
            SDL_PushEvent(&event);
        });
    } else {
        midiArrived_ = 0;
    }
    engine::MidiWatcher::Sink sink;
    // In the background nothing new is pressed (as with fingers); releases still go through.
    sink.pressed = [this](int note, int velocity) {
        if (!background_) director().noteOn(note, velocity);
    };
    sink.released = [this](int note) { director().noteOff(note); };
    sink.pedal = [this](bool down) { engine_->effects().setSustainPedal(down); };
    midi_ = std::make_unique<engine::MidiWatcher>(std::move(backend), std::move(sink));
}

// The colour, depth and stencil sizes the game asks of the window's graphics context.
void DesktopHost::askForContext(const engine::ContextAttributes& a) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
}

int DesktopHost::run() {
#if defined(__GLIBC__)
    // Big buffers (a sample's decoded float form, a picture's pixels on the way to its texture)
    // are taken from the system and given back when freed. glibc would otherwise raise this
    // threshold after the first such free and carve the later ones out of its heaps, whose freed
    // space stays resident: 6 to 11 MiB more on every screen.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    if (!startSdl()) return 1;

    engine_ = makeEngine();
    chooseScoreServer();
    startMidi();
    director().setViewFactory([this](const std::string& title) { return makeView(title); });
    app_ = pianogame_native_start(nullptr, nullptr);
    if (!app_) {
        std::fprintf(stderr, "pianogame: the game made no application object\n");
        engine_.reset();
        SDL_Quit();
        return 1;
    }
    if (!options_.headless) askForContext(app_->contextAttributes());
    if (!app_->onLaunched()) {
        std::fprintf(stderr, "pianogame: the game did not start\n");
        exitCode_ = 1;
    } else if (!options_.headless && window_.expired()) {
        std::fprintf(stderr, "pianogame: no window could be opened (see the log)\n");
        exitCode_ = 1;
    } else {
        if (!options_.importFile.empty()) importSong(options_.importFile, options_.importTrack, false);
        loop();
    }

    // The application first (it joins its threads, which use the engine), then the engine.
    midi_.reset();
    app_.reset();
    engine_.reset();
    SDL_Quit();
    return exitCode_;
}

}  // namespace

int runDesktop(const Options& options, const std::vector<ScriptCommand>& script) {
    DesktopHost host(options, script);
    return host.run();
}

}  // namespace host
