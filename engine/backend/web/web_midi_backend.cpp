// Web MIDI input ports: the page's JavaScript keeps the browser's MIDIAccess (Module.pianoMidi),
// lists its connected inputs by name, and hands each message of an open one to the backend's queue
// for that port, then calls the arrival notice. Everything runs on the page's main thread, where
// the browser delivers MIDI messages between frames.
#include "engine/backend/web/web_midi_backend.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr std::size_t kMaxQueuedMessages = 4096;  // a port nobody reads must not grow without bound

// clang-format off
// Asks for MIDI access and sets up Module.pianoMidi: its `inputs()` lists [key, MIDIInput] of the
// connected inputs (the key is the input's name, with its id added when another input has the same
// name, so that a key stands for one port), `open` maps the backend's handles to open inputs.
// (Written without escapes in strings: this text passes through the C preprocessor.)
// Port changes call _piano_web_midi_ports_changed from a task of their own: a browser may fire
// `statechange` inside our own open() or close(). Returns 0 when the page has no Web MIDI.
EM_JS(int, requestWebMidi, (), {
    if (typeof navigator === "undefined" || typeof navigator.requestMIDIAccess !== "function") return 0;
    var midi = {access: null, open: new Map(), changePending: false};
    midi.inputs = function() {
        var found = [];
        if (!midi.access) return found;
        midi.access.inputs.forEach(function(input) {
            if (input.state !== "connected") return;
            if (input.pianoOpenFailed) {
                // Left out of one scan, so that it is closed and then opened afresh by the next.
                input.pianoOpenFailed = false;
                return;
            }
            // Control characters (a line break among them) become spaces: the keys go one a line.
            var name = Array.from(String(input.name || "MIDI input"), function(c) {
                return c.charCodeAt(0) < 32 ? " " : c;
            }).join("");
            found.push([name, input]);
        });
        return found.map(function(entry) {
            var shared = found.filter(function(other) { return other[0] === entry[0]; }).length > 1;
            return [shared ? entry[0] + " (" + entry[1].id + ")" : entry[0], entry[1]];
        });
    };
    midi.changed = function() {
        if (midi.changePending) return;
        midi.changePending = true;
        setTimeout(function() {
            midi.changePending = false;
            _piano_web_midi_ports_changed();
        }, 0);
    };
    Module.pianoMidi = midi;
    var granted = function(access) {
        midi.access = access;
        access.addEventListener("statechange", midi.changed);
        midi.changed();
    };
    var refused = function(error) {
        var why = String((error && (error.name || error.message)) || error);
        var bytes = lengthBytesUTF8(why) + 1;
        var top = stackSave();
        var text = stackAlloc(bytes);
        stringToUTF8(why, text, bytes);
        _piano_web_midi_refused(text);
        stackRestore(top);
    };
    try {
        Promise.resolve(navigator.requestMIDIAccess({sysex: false})).then(granted, refused);
    } catch (error) {
        refused(error);
    }
    return 1;
});

// The connected inputs' keys, one a line, into `out` (at most `size` bytes with the closing zero);
// returns the bytes the whole text needs with its zero.
EM_JS(int, listWebMidiInputs, (char* out, int size), {
    var text = Module.pianoMidi.inputs().map(function(entry) { return entry[0]; }).join(String.fromCharCode(10));
    var bytes = lengthBytesUTF8(text) + 1;
    if (bytes <= size) stringToUTF8(text, out, size);
    return bytes;
});

// Opens the input of `key` for the backend's `handle`; 0 when no connected input has that key.
// Only channel messages are handed on: the game reads notes and controllers, and the clock and
// active sensing a keyboard sends many times a second would only wake the game for nothing.
EM_JS(int, openWebMidiInput, (const char* key, int handle), {
    var wanted = UTF8ToString(key);
    var midi = Module.pianoMidi;
    var entry = midi.inputs().find(function(entry) { return entry[0] === wanted; });
    if (!entry) return 0;
    var input = entry[1];
    input.onmidimessage = function(event) {
        var data = event.data;
        if (!data || !data.length || data[0] >= 0xF0) return;
        _piano_web_midi_message(handle, data[0], data.length > 1 ? data[1] : 0, data.length > 2 ? data[2] : 0,
                                Math.min(data.length, 3));
    };
    midi.open.set(handle, input);
    if (typeof input.open === "function") {
        Promise.resolve(input.open()).catch(function() {
            if (midi.open.get(handle) !== input) return;
            input.pianoOpenFailed = true;
            midi.changed();
        });
    }
    return 1;
});

EM_JS(void, closeWebMidiInput, (int handle), {
    var midi = Module.pianoMidi;
    var input = midi.open.get(handle);
    if (!input) return;
    midi.open.delete(handle);
    input.onmidimessage = null;
    if (typeof input.close === "function") Promise.resolve(input.close()).catch(function() {});
});
// clang-format on

class WebMidi;
WebMidi* g_midi = nullptr;

class WebMidi final : public WebMidiBackend {
public:
    WebMidi() { g_midi = this; }
    ~WebMidi() override {
        for (const auto& port : handles_) closeWebMidiInput(port.second);
        g_midi = nullptr;
    }

    std::vector<std::string> inputPorts() override {
        std::vector<char> text(256);
        const int needed = listWebMidiInputs(text.data(), static_cast<int>(text.size()));
        if (needed > static_cast<int>(text.size())) {
            text.resize(static_cast<std::size_t>(needed));
            listWebMidiInputs(text.data(), needed);
        }
        std::vector<std::string> names;
        std::string all(text.data());
        for (std::size_t at = 0; at < all.size();) {
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            if (end > at) names.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return names;
    }

    bool open(const std::string& port) override {
        if (handles_.count(port)) return true;
        const int handle = nextHandle_++;
        if (!openWebMidiInput(port.c_str(), handle)) return false;
        handles_[port] = handle;
        queues_[handle];
        return true;
    }

    void close(const std::string& port) override {
        auto it = handles_.find(port);
        if (it == handles_.end()) return;
        closeWebMidiInput(it->second);
        queues_.erase(it->second);
        handles_.erase(it);
    }

    bool nextMessage(const std::string& port, std::vector<unsigned char>& message) override {
        auto it = handles_.find(port);
        if (it == handles_.end()) return false;
        std::deque<std::vector<unsigned char>>& queue = queues_[it->second];
        if (queue.empty()) return false;
        message = std::move(queue.front());
        queue.pop_front();
        return true;
    }

    void setArrivalNotice(std::function<void()> notice) override { arrived_ = std::move(notice); }
    void setPortsChangedNotice(std::function<void()> notice) override { changed_ = std::move(notice); }

    // From the page's JavaScript, each in a task of its own.
    void received(int handle, std::vector<unsigned char> message) {
        auto it = queues_.find(handle);
        if (it == queues_.end() || it->second.size() >= kMaxQueuedMessages) return;
        it->second.push_back(std::move(message));
        if (arrived_) arrived_();
    }
    void portsChanged() {
        if (changed_) changed_();
    }

private:
    std::map<std::string, int> handles_;                            // open port -> its handle
    std::map<int, std::deque<std::vector<unsigned char>>> queues_;  // handle -> messages not read yet
    int nextHandle_ = 1;
    std::function<void()> arrived_, changed_;
};

}  // namespace

std::unique_ptr<WebMidiBackend> createWebMidiBackend() {
    if (g_midi) return nullptr;  // the page's one MIDIAccess is another backend's
    if (!requestWebMidi()) {
        logTagged(LogPriority::Info, "midi", "no MIDI keyboards: the browser has no Web MIDI on this page");
        return nullptr;
    }
    return std::make_unique<WebMidi>();
}

}  // namespace engine

extern "C" {
// A message of an open input: its first `length` bytes (1 ... 3), status byte first.
EMSCRIPTEN_KEEPALIVE void piano_web_midi_message(int handle, int status, int first, int second, int length) {
    if (!engine::g_midi || length < 1) return;
    std::vector<unsigned char> message{static_cast<unsigned char>(status), static_cast<unsigned char>(first),
                                       static_cast<unsigned char>(second)};
    message.resize(static_cast<std::size_t>(std::min(length, 3)));
    engine::g_midi->received(handle, std::move(message));
}

EMSCRIPTEN_KEEPALIVE void piano_web_midi_ports_changed() {
    if (engine::g_midi) engine::g_midi->portsChanged();
}

// The player (or the browser for them) refused MIDI access: no keyboards, and nothing else to say.
EMSCRIPTEN_KEEPALIVE void piano_web_midi_refused(const char* why) {
    logTagged(engine::LogPriority::Info, "midi", "no MIDI keyboards: MIDI access refused (%s)", why);
}
}
