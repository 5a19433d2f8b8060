// The whole path from a player's key press or click to the sound: the real program (its host
// loop, the free-play screen, the SDL sound device) in a window, with key presses and mouse clicks
// sent through the X server (XTest, as a keyboard or a mouse would), timed from the injected event
// to the sound device's callback that mixes the first frame of its note.
//
// Run under a virtual X server; without a sound card SDL's dummy driver pulls the mixer every
// 256 frames as a card would:
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x900x24" build/release/bench/bench_key_to_sound
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/script.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPresses = 100;
constexpr double kFirstPress = 14.0;  // seconds after the start: the free-play screen is up by then

// XTest comes with the X server's client libraries (libXtst), loaded at run time so the build needs
// no headers of it.
struct XTest {
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    FakeKey key = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;

    bool load() {
        void* lib = dlopen("libXtst.so.6", RTLD_NOW);
        if (!lib) return false;
        key = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
        button = reinterpret_cast<FakeButton>(dlsym(lib, "XTestFakeButtonEvent"));
        motion = reinterpret_cast<FakeMotion>(dlsym(lib, "XTestFakeMotionEvent"));
        return key && button && motion;
    }
};

// The game's window: the root's mapped child of the canvas size, with its top-left corner on the screen.
bool findWindow(Display* display, Window& found, int& x, int& y) {
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    bool ok = false;
    for (unsigned i = 0; i < count && !ok; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        if (a.width != 1280 || a.height != 720) continue;
        Window child;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        found = children[i];
        ok = true;
    }
    if (children) XFree(children);
    return ok;
}

engine::SoundDevice* soundDevice() {
    return engine::Engine::get().effects().device();
}

// Sends one press, waits for the callback that mixes its note; milliseconds, or -1 after 200 ms.
template <typename Press>
double timePress(Press press) {
    engine::SoundDevice* device = soundDevice();
    std::uint64_t before = device->voicesBegun();
    auto start = Clock::now();
    press();
    while (device->voicesBegun() == before) {
        if (Clock::now() - start > std::chrono::milliseconds(200)) return -1.0;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> ms) {
    std::vector<double> heard;
    for (double v : ms)
        if (v >= 0.0) heard.push_back(v);
    if (heard.empty()) {
        std::printf("%-22s no press was heard\n", what);
        return;
    }
    std::sort(heard.begin(), heard.end());
    std::printf("%-22s %zu of %zu heard: median %.2f ms, 90th %.2f ms, worst %.2f ms, best %.2f ms\n", what,
                heard.size(), ms.size(), heard[heard.size() / 2], heard[heard.size() * 9 / 10], heard.back(),
                heard.front());
}

void injectPresses(std::atomic<bool>& done) {
    std::this_thread::sleep_until(Clock::now() + std::chrono::duration<double>(kFirstPress));
    XTest xtest;
    Display* display = XOpenDisplay(nullptr);
    Window window;
    int left = 0, top = 0;
    if (!xtest.load() || !display || !findWindow(display, window, left, top)) {
        std::fprintf(stderr, "bench_key_to_sound: no XTest or no game window on the display\n");
        done.store(true);
        return;
    }
    // Lower keyboard, E4's white key below the black ones: canvas (700, 60), y from the top here.
    const int keyX = left + 700, keyY = top + 720 - 60;
    xtest.motion(display, -1, keyX, keyY, 0);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::mt19937 random(21);
    std::uniform_int_distribution<int> pause(60, 160);  // the presses fall anywhere in a frame
    const unsigned keyA = XKeysymToKeycode(display, XK_a);
    std::vector<double> keys, clicks;
    for (int i = 0; i < kPresses; ++i) {
        keys.push_back(timePress([&] {
            xtest.key(display, keyA, True, 0);
            XFlush(display);
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        xtest.key(display, keyA, False, 0);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    for (int i = 0; i < kPresses; ++i) {
        clicks.push_back(timePress([&] {
            xtest.button(display, 1, True, 0);
            XFlush(display);
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        xtest.button(display, 1, False, 0);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    XCloseDisplay(display);
    std::printf("event to the first mixed period that holds its note (free play, %d presses each):\n",
                kPresses);
    report("computer key (A)", keys);
    report("mouse click (finger 0)", clicks);
    std::fflush(stdout);
    done.store(true);
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_key_to_sound: needs a display; run it under xvfb-run\n");
        return 2;
    }
    std::filesystem::path writable = std::filesystem::temp_directory_path() / "bench-key-to-sound";
    std::filesystem::create_directories(writable);
    host::Options options;
    options.assets = PIANO_ASSETS_DIR;
    options.writable = writable.string();
    options.log = (writable / "debug.log").string();
    // The menu's free-play button once the splash is over; the end comes from the presses' thread.
    host::ScriptResult script = host::parseScript("at 12 tap 600 225\nat 120 quit\n", "bench");
    std::atomic<bool> done{false};
    std::thread presses([&] { injectPresses(done); });
    std::thread stopper([&] {
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::raise(SIGTERM);
    });
    int code = host::runDesktop(options, script.commands);
    presses.join();
    stopper.join();
    return code;
}
