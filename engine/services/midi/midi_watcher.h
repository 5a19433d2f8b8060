// Watches the MIDI system: opens every input port present at the start and those that appear
// later, closes those that go away (releasing the notes and the pedal still held on them), and
// turns note-on and note-off messages into presses and releases and the sustain pedal (controller
// 64) into pedal changes. Main thread only: poll() once a frame.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/services/midi/midi_backend.h"

namespace engine {

class MidiWatcher {
public:
    struct Sink {
        std::function<void(int note, int velocity)> pressed;  // velocity 1 ... 127
        std::function<void(int note)> released;
        // The sustain pedal went down or up: down while it is down on any open port.
        std::function<void(bool down)> pedal;
    };
    // Ports are scanned every `scanInterval` seconds of the time poll() is given.
    MidiWatcher(std::unique_ptr<MidiBackend> backend, Sink sink, double scanInterval = 1.0);
    ~MidiWatcher();
    MidiWatcher(const MidiWatcher&) = delete;
    MidiWatcher& operator=(const MidiWatcher&) = delete;

    // Scans the ports when a scan is due (always on the first call), then hands on every message
    // waiting on the open ports. `now`: seconds on any clock that only goes forward.
    void poll(double now);

    std::set<std::string> openPorts() const;

private:
    void scan();
    void closePort(const std::string& port);
    void handle(const std::string& port, const std::vector<unsigned char>& message);

    std::unique_ptr<MidiBackend> backend_;
    Sink sink_;
    double scanInterval_;
    double nextScan_ = 0.0;
    bool scanned_ = false;
    std::map<std::string, std::set<int>> held_;  // open port -> notes pressed on it and not released
    std::set<std::string> pedalDown_;            // open ports whose sustain pedal is down
    void pedalChanged(bool wasDown);
};

}  // namespace engine
