// MIDI ports opened and closed as they come and go; note messages handed on as presses.
#include "engine/services/midi/midi_watcher.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr int kSustainController = 64;  // General MIDI's damper pedal: 64 ... 127 is down
}  // namespace

MidiWatcher::MidiWatcher(std::unique_ptr<MidiBackend> backend, Sink sink, double scanInterval)
    : backend_(std::move(backend)), sink_(std::move(sink)), scanInterval_(scanInterval) {}

MidiWatcher::~MidiWatcher() {
    std::vector<std::string> ports;
    for (const auto& port : held_) ports.push_back(port.first);
    for (const auto& port : ports) closePort(port);
}

std::set<std::string> MidiWatcher::openPorts() const {
    std::set<std::string> out;
    for (const auto& port : held_) out.insert(port.first);
    return out;
}

void MidiWatcher::poll(double now) {
    if (!backend_) return;
    if (!scanned_ || now >= nextScan_) {
        scanned_ = true;
        nextScan_ = now + scanInterval_;
        scan();
    }
    std::vector<unsigned char> message;
    for (auto& port : held_) {
        // A flood on one port must not hold the frame: at most this many messages per frame.
        for (int i = 0; i < 1024 && backend_->nextMessage(port.first, message); ++i)
            handle(port.first, message);
    }
}

void MidiWatcher::scan() {
    const std::vector<std::string> present = backend_->inputPorts();
    std::vector<std::string> gone;
    for (const auto& port : held_)
        if (std::find(present.begin(), present.end(), port.first) == present.end())
            gone.push_back(port.first);
    for (const auto& port : gone) {
        logTagged(LogPriority::Info, "midi", "MIDI input '%s' went away", port.c_str());
        closePort(port);
    }
    for (const auto& port : present) {
        if (held_.count(port)) continue;
        if (backend_->open(port)) {
            held_[port];
            logTagged(LogPriority::Info, "midi", "MIDI input '%s' opened", port.c_str());
        }
    }
}

void MidiWatcher::closePort(const std::string& port) {
    auto it = held_.find(port);
    if (it == held_.end()) return;
    const std::set<int> notes = it->second;
    held_.erase(it);
    backend_->close(port);
    // A key (or the pedal) held while its keyboard was unplugged is never let go otherwise.
    if (sink_.released)
        for (int note : notes) sink_.released(note);
    const bool wasDown = !pedalDown_.empty();
    pedalDown_.erase(port);
    pedalChanged(wasDown);
}

void MidiWatcher::pedalChanged(bool wasDown) {
    const bool down = !pedalDown_.empty();
    if (down != wasDown && sink_.pedal) sink_.pedal(down);
}

void MidiWatcher::handle(const std::string& port, const std::vector<unsigned char>& message) {
    if (message.size() < 3) return;
    const int kind = message[0] & 0xF0;
    const int note = message[1] & 0x7F;
    const int velocity = message[2] & 0x7F;
    std::set<int>& held = held_[port];
    if (kind == 0xB0 && note == kSustainController) {
        // A controller message: the controller's number where a note would be, then its value.
        const bool wasDown = !pedalDown_.empty();
        if (velocity >= 64) {
            pedalDown_.insert(port);
        } else {
            pedalDown_.erase(port);
        }
        pedalChanged(wasDown);
    } else if (kind == 0x90 && velocity > 0) {
        held.insert(note);
        if (sink_.pressed) sink_.pressed(note, velocity);
    } else if (kind == 0x80 || kind == 0x90) {
        if (held.erase(note) && sink_.released) sink_.released(note);
    }
}

}  // namespace engine
