// The browser's host; see web_host.h. Everything runs on the page's main thread: the loaders'
// threads are wasm workers that hand their results to the engine's main queue.
#include "host/web/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "engine/backend/headless/headless_sound.h"
#include "engine/backend/web/web_audio_sound.h"
#include "engine/backend/web/web_canvas_view.h"
#include "engine/backend/web/web_fetch_transport.h"
#include "engine/backend/web/web_font_renderer.h"
#include "engine/backend/web/web_image_decoder.h"
#include "engine/backend/web/web_midi_backend.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/midi/midi_watcher.h"
#include "engine/services/net/http_transport.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/store/key_value_store.h"
#include "game/app/score_server_address.h"
#include "game/app/song_file_chooser.h"
#include "game/challenge/midi_import.h"
#include "game/challenge/my_song_outcome.h"
#include "game/challenge/my_songs.h"
#include "host/web/page_options.h"
#include "host/web/web_key_names.h"

std::unique_ptr<engine::Application> pianogame_native_start(void* env, void* activity);

namespace host {

namespace {

constexpr const char* kCanvas = "#canvas";
// Where the page's preloaded package lies in the browser's file system.
constexpr const char* kPackage = "/assets";
// The writable folder: in memory while the page runs, copied to and from the browser's
// IndexedDB (emscripten's IDBFS) so that results survive a reload and a browser restart.
constexpr const char* kWritable = "/home/web_user/.local/share/pianogame/";
// The score library's site, served beside the page (the build copies it into the site folder), so
// whatever serves the page serves the library too.
constexpr const char* kScoreSite = "scores";

// `path` resolved against the page's own address, as the page resolves its links.
std::string pageAddress(const char* path) {
    // clang-format off
    char* text = reinterpret_cast<char*>(EM_ASM_INT({
        return allocateUTF8(new URL(UTF8ToString($0), document.baseURI).href);
    }, path));
    // clang-format on
    std::string address = text ? text : "";
    std::free(text);
    return address;
}

// Copies the writable folder out to IndexedDB; a copy asked for while one runs follows it.
void saveWritableFolder() {
    // clang-format off
    EM_ASM({
        if (Module.pianoSaving) { Module.pianoSaveAgain = true; return; }
        Module.pianoSaving = true;
        FS.syncfs(false, function(error) {
            Module.pianoSaving = false;
            if (error) console.error("pianogame: the writable folder cannot be saved: " + error);
            else Module.pianoSaves = (Module.pianoSaves || 0) + 1;
            if (Module.pianoSaveAgain) { Module.pianoSaveAgain = false; _piano_web_save(); }
        });
    });
    // clang-format on
}
// Asks the browser, once a page, to keep the writable folder's IndexedDB under storage pressure:
// called when there is something of the player's to keep (a result, a setting, an imported song).
void askToKeepStorage() {
    // clang-format off
    EM_ASM({
        if (Module.pianoAskedToKeep || !navigator.storage || !navigator.storage.persist) return;
        Module.pianoAskedToKeep = true;
        navigator.storage.persist().then(function(kept) {
            if (!kept) console.warn("pianogame: the browser may clear the saved results under storage pressure");
        }, function() {});
    });
    // clang-format on
}

// Something of the player's was written: out to IndexedDB, and the browser asked to keep it.
void keepWritableFolder() {
    saveWritableFolder();
    askToKeepStorage();
}

// Where a file the player dropped on the page or chose lies while it is imported: in the memory file
// system, outside the writable folder, under a name of ours (the file's own name never forms a path).
constexpr const char* kDroppedFile = "/tmp/pianogame-import.mid";
// A larger file is refused unread: a MIDI file is a few hundred kilobytes at most, and a film dropped
// by mistake would not fit in the page's memory.
constexpr double kMaxDroppedBytes = 16.0 * 1024 * 1024;

// The page's file inputs: a .mid dropped anywhere on the page, or chosen in the hidden file input
// ("#songFile") that the song list opens, is copied to kDroppedFile and imported, one file at a time.
void listenForSongFiles() {
    // clang-format off
    EM_ASM({
        var path = UTF8ToString($0);
        var maxBytes = $1;
        var queue = Promise.resolve();
        function take(file) {
            queue = queue.then(function() {
                if (file.size > maxBytes) { _piano_web_import(allocateUTF8(file.name), 0); return; }
                return file.arrayBuffer().then(function(bytes) {
                    FS.writeFile(path, new Uint8Array(bytes));
                    _piano_web_import(allocateUTF8(file.name), 1);
                }, function(error) {
                    console.warn("pianogame: " + file.name + " cannot be read: " + error);
                });
            });
        }
        function takeAll(files) { for (var i = 0; i < files.length; ++i) take(files[i]); }
        function carriesFiles(event) {
            return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, "Files") >= 0;
        }
        document.addEventListener("dragover", function(event) {
            if (!carriesFiles(event)) return;
            event.preventDefault();
            event.dataTransfer.dropEffect = "copy";
        });
        // Without this the browser would open the dropped file in place of the game.
        document.addEventListener("drop", function(event) {
            if (!carriesFiles(event)) return;
            event.preventDefault();
            takeAll(event.dataTransfer.files);
        });
        var input = document.getElementById("songFile");
        if (input) input.addEventListener("change", function() {
            takeAll(input.files);
            input.value = "";
        });
    }, kDroppedFile, kMaxDroppedBytes);
    // clang-format on
}

// Opens the browser's file chooser; it shows only within a few seconds of the player's touch.
void openFileChooser() {
    // clang-format off
    EM_ASM({
        var input = document.getElementById("songFile");
        if (input) input.click();
    });
    // clang-format on
}

// Imports the file at kDroppedFile (or refuses one too large to have been copied there) as the
// desktop imports a dropped file, then removes it.
void importDroppedFile(const std::string& shownName, bool copied) {
    MySongImport outcome;
    if (copied) {
        outcome = importMySong(engine::Engine::get().files(), kDroppedFile, 0, shownName);
        std::remove(kDroppedFile);
    } else {
        outcome.notice = "不能导入 " + cleanSongName(shownName) + "：文件太大（超过 16 MB）";
    }
    std::printf("pianogame: %s\n", outcome.notice.c_str());
    presentMySongImport(outcome, true);
    if (outcome.imported) keepWritableFolder();
}

// A stall (a hidden tab, a debugger) counts as this much time, as on the desktop.
constexpr double kMaxFrameDt = 0.1;
// Seconds between two scans of the MIDI ports, besides the scan each change of them asks for.
constexpr double kMidiScanInterval = 1.0;

class WebHost {
public:
    void start();
    void frame();
    unsigned long long framesDrawn() const { return frames_; }
    double frameCostMs(int framesBack) const;
    std::string treeDump() { return engine_ ? engine_->director().dumpTree() : std::string(); }
    double clock() { return engine_ ? engine_->director().time() : 0.0; }

private:
    engine::Director& director() { return engine_->director(); }
    void listen();
    bool onTouch(int type, const EmscriptenTouchEvent& event);
    bool onMouse(int type, const EmscriptenMouseEvent& event);
    bool onKey(int type, const EmscriptenKeyboardEvent& event);
    void setBackground(bool hidden);
    void startMidi();
    void pollMidi();
    // Between frames: what the MIDI ports brought, to the running screen at once.
    void handMidiNow();
    double midiClock() const;
    engine::Vec2 toCanvas(long x, long y) const;

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Application> app_;
    std::weak_ptr<engine::WebCanvasView> view_;
    std::unique_ptr<engine::MidiWatcher> midi_;  // null where the page has no Web MIDI
    double midiScanAhead_ = 0.0;                 // seconds the MIDI clock is ahead of the page's
    std::map<long, int> fingers_;                // the browser's touch identifiers -> the engine's touch ids
    bool mouseDown_ = false;
    long canvasLeft_ = 0, canvasTop_ = 0;  // CSS pixels of the page, as of the last press
    bool background_ = false;
    double lastFrame_ = 0.0;  // milliseconds, emscripten_get_now()
    double fixedDt_ = 0.0;    // seconds a frame, from the page's "?fixed-dt="; 0: real time
    unsigned long long frames_ = 0;
    // How long each of the last frames took on the page's thread (the game's frame and the drawing
    // calls), in milliseconds, for the benchmark; a ring written at `frameCalls_`.
    static constexpr int kKeptCosts = 4096;
    std::array<double, kKeptCosts> costs_{};
    unsigned long long frameCalls_ = 0;
};

double WebHost::frameCostMs(int framesBack) const {
    if (framesBack < 0 || framesBack >= kKeptCosts ||
        static_cast<unsigned long long>(framesBack) >= frameCalls_)
        return -1.0;
    return costs_[(frameCalls_ - 1 - framesBack) % kKeptCosts];
}

engine::Vec2 WebHost::toCanvas(long x, long y) const {
    auto view = view_.lock();
    if (!view) return {static_cast<float>(x), static_cast<float>(engine::kCanvasHeight - y)};
    return view->toCanvas(static_cast<double>(x), static_cast<double>(y));
}

bool WebHost::onTouch(int type, const EmscriptenTouchEvent& event) {
    for (int i = 0; i < event.numTouches; ++i) {
        const EmscriptenTouchPoint& t = event.touches[i];
        if (!t.isChanged) continue;
        const engine::Vec2 point = toCanvas(t.targetX, t.targetY);
        auto found = fingers_.find(t.identifier);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (background_ || found != fingers_.end()) continue;
            // Fingers take the smallest free id from 1 up; 0 is the mouse's, as on the desktop.
            int id = 1;
            while (
                std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
                ++id;
            fingers_[t.identifier] = id;
            director().touchBegan(id, point);
        } else if (found != fingers_.end()) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                director().touchMoved(found->second, point);
            } else {
                if (type == EMSCRIPTEN_EVENT_TOUCHEND)
                    director().touchEnded(found->second, point);
                else
                    director().touchCancelled(found->second);
                fingers_.erase(found);
            }
        }
    }
    // Handled here: the browser neither scrolls nor makes mouse events of the touch.
    return true;
}

bool WebHost::onMouse(int type, const EmscriptenMouseEvent& event) {
    if (event.button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return false;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && !mouseDown_) {
        // Moves and the release come from the document, whose positions are the page's: the
        // press on the canvas tells where the canvas lies on the page.
        canvasLeft_ = event.clientX - event.targetX;
        canvasTop_ = event.clientY - event.targetY;
    }
    const engine::Vec2 point = toCanvas(event.clientX - canvasLeft_, event.clientY - canvasTop_);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (mouseDown_ || background_) return true;
        mouseDown_ = true;
        director().touchBegan(0, point);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (mouseDown_) director().touchMoved(0, point);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && mouseDown_) {
        mouseDown_ = false;
        director().touchEnded(0, point);
    }
    return true;
}

bool WebHost::onKey(int type, const EmscriptenKeyboardEvent& event) {
    const std::string name = gameKeyName(event.key, event.code);
    if (name.empty()) return false;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (!background_) director().keyDown(name, event.repeat != 0);
    } else {
        director().keyUp(name);
    }
    // The game's keys do not scroll the page or reach the browser's own shortcuts.
    return true;
}

void WebHost::setBackground(bool hidden) {
    if (hidden == background_) return;
    background_ = hidden;
    if (hidden) {
        // The page may be closed from here on without another word.
        saveWritableFolder();
        // A phone cancels touches when the game leaves the screen.
        if (mouseDown_) director().touchCancelled(0);
        mouseDown_ = false;
        for (const auto& finger : fingers_) director().touchCancelled(finger.second);
        fingers_.clear();
        app_->onBackground();
    } else {
        app_->onForeground();
    }
}

// MIDI keyboards as on the desktop: the same watcher and the same sink, and each message handed to
// the running screen as it arrives rather than at the next animation frame.
void WebHost::startMidi() {
    auto backend = engine::createWebMidiBackend();
    if (!backend) return;
    backend->setArrivalNotice([this] { handMidiNow(); });
    // The watcher scans when its clock reaches the next scan: a port change moves the clock a whole
    // interval on, so the new port is opened (or the one gone closed) now rather than within a second.
    backend->setPortsChangedNotice([this] {
        midiScanAhead_ += kMidiScanInterval;
        handMidiNow();
    });
    engine::MidiWatcher::Sink sink;
    // In the background nothing new is pressed (as with fingers); releases still go through.
    sink.pressed = [this](int note, int velocity) {
        if (!background_) director().noteOn(note, velocity);
    };
    sink.released = [this](int note) { director().noteOff(note); };
    sink.pedal = [this](bool down) { engine_->effects().setSustainPedal(down); };
    midi_ = std::make_unique<engine::MidiWatcher>(std::move(backend), std::move(sink), kMidiScanInterval);
}

double WebHost::midiClock() const {
    return emscripten_get_now() / 1000.0 + midiScanAhead_;
}

void WebHost::pollMidi() {
    if (midi_) midi_->poll(midiClock());
}

void WebHost::handMidiNow() {
    pollMidi();
    if (!background_) director().dispatchInputNow();
}

void WebHost::listen() {
    auto touch = [](int type, const EmscriptenTouchEvent* e, void* self) -> EM_BOOL {
        return static_cast<WebHost*>(self)->onTouch(type, *e);
    };
    emscripten_set_touchstart_callback(kCanvas, this, true, touch);
    emscripten_set_touchmove_callback(kCanvas, this, true, touch);
    emscripten_set_touchend_callback(kCanvas, this, true, touch);
    emscripten_set_touchcancel_callback(kCanvas, this, true, touch);
    auto mouse = [](int type, const EmscriptenMouseEvent* e, void* self) -> EM_BOOL {
        return static_cast<WebHost*>(self)->onMouse(type, *e);
    };
    emscripten_set_mousedown_callback(kCanvas, this, true, mouse);
    // Moves and releases outside the canvas still belong to a press begun on it.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, mouse);
    auto key = [](int type, const EmscriptenKeyboardEvent* e, void* self) -> EM_BOOL {
        return static_cast<WebHost*>(self)->onKey(type, *e);
    };
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, key);
    emscripten_set_visibilitychange_callback(
        this, true, [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
            static_cast<WebHost*>(self)->setBackground(e->hidden != 0);
            return false;
        });
}

// The query of the page's address ("" when it has none).
std::string pageQuery() {
    const char* text = emscripten_run_script_string("window.location.search");
    return text ? text : "";
}

void WebHost::start() {
    const PageOptions options = readPageOptions(pageQuery());
    for (const std::string& problem : options.problems)
        std::fprintf(stderr, "pianogame: %s\n", problem.c_str());
    fixedDt_ = options.fixedDt;
    engine::EngineSetup setup;
    if (options.audioLog) setup.audioLogFile = kPageAudioLog;
    setup.packageDir = kPackage;
    setup.writableDir = kWritable;
    setup.images = std::make_unique<engine::WebImageDecoder>();
    setup.fonts = std::make_unique<engine::WebFontRenderer>(std::string(kPackage) + "/fonts/default.ttf");
    setup.sound = engine::createWebAudioSoundDevice();
    // No Web Audio: the game runs silently rather than not at all.
    if (!setup.sound) setup.sound = engine::createHeadlessSoundDevice("");
    setup.http = engine::createWebFetchTransport();
    engine_ = std::make_unique<engine::Engine>(std::move(setup));
    setScoreServerAddress(pageAddress(kScoreSite));
    // What the result screen and the practice sheet flush is in IndexedDB soon after.
    engine_->store().setFlushedListener(keepWritableFolder);
    setSongFileChooser(openFileChooser);
    director().setViewFactory([this](const std::string& title) -> std::shared_ptr<engine::View> {
        std::string error;
        auto view = engine::WebCanvasView::create(title, kCanvas, error);
        if (!view) {
            logTagged(engine::LogPriority::Error, "host", "cannot draw on the page: %s", error.c_str());
            return nullptr;
        }
        logTagged(engine::LogPriority::Info, "host", "drawing with %s",
                  static_cast<engine::WebRenderer&>(view->renderer()).apiName().c_str());
        view_ = view;
        return view;
    });
    app_ = pianogame_native_start(nullptr, nullptr);
    if (!app_ || !app_->onLaunched()) {
        logTagged(engine::LogPriority::Error, "host", "the game did not start");
        return;
    }
    listen();
    listenForSongFiles();
    startMidi();
    lastFrame_ = emscripten_get_now();
    // 0 frames a second: on the browser's animation frames.
    emscripten_set_main_loop_arg([](void* self) { static_cast<WebHost*>(self)->frame(); }, this, 0, false);
}

void WebHost::frame() {
    const double now = emscripten_get_now();
    const double dt = fixedDt_ > 0.0 ? fixedDt_ : std::min(kMaxFrameDt, (now - lastFrame_) / 1000.0);
    lastFrame_ = now;
    pollMidi();
    if (!background_) director().frame(dt);
    engine_->effects().advance(dt);
    if (engine::View* view = director().view(); view && !background_) {
        view->renderer().present();
        ++frames_;
    }
    costs_[frameCalls_++ % kKeptCosts] = emscripten_get_now() - now;
}

WebHost& theHost() {
    // Lives as long as the page: the browser never returns from the game.
    static WebHost* host = new WebHost();
    return *host;
}

}  // namespace

void startWebGame() {
    // The writable folder's copy in IndexedDB is read back first; the game starts when it is in.
    // clang-format off
    EM_ASM({
        var folder = UTF8ToString($0);
        var path = "";
        folder.split("/").forEach(function(part) {
            if (!part) return;
            path += "/" + part;
            try { FS.mkdir(path); } catch (e) {}
        });
        FS.mount(IDBFS, {}, path);
        FS.syncfs(true, function(error) {
            if (error) console.error("pianogame: the saved writable folder cannot be read: " + error);
            _piano_web_start();
        });
    }, kWritable);
    // clang-format on
}

}  // namespace host

extern "C" {
// The game's start, once the writable folder is read back (called from the page's JavaScript).
EMSCRIPTEN_KEEPALIVE void piano_web_start() {
    host::theHost().start();
}
// A file the player dropped or chose, named `shownName` on their side: copied to the import path
// (`copied` 1) or refused as too large (0). Frees `shownName` (called from the page's JavaScript).
EMSCRIPTEN_KEEPALIVE void piano_web_import(char* shownName, int copied) {
    const std::string name = shownName ? shownName : "";
    std::free(shownName);
    host::importDroppedFile(name, copied != 0);
}
// A copy of the writable folder asked for while another ran (called from the page's JavaScript).
EMSCRIPTEN_KEEPALIVE void piano_web_save() {
    host::saveWritableFolder();
}
}

namespace host {

unsigned long long webFramesDrawn() {
    return theHost().framesDrawn();
}

double webClock() {
    return theHost().clock();
}

double webFrameCostMs(int framesBack) {
    return theHost().frameCostMs(framesBack);
}

const char* webTreeDump() {
    static std::string dump;
    dump = theHost().treeDump();
    return dump.c_str();
}

}  // namespace host
