// RtMidi input ports: one RtMidiIn lists the sequencer's ports, one more per open port receives.
// RtMidi reports failures by throwing RtMidiError; none of them leaves this file.
#include "engine/backend/rtmidi/rtmidi_midi_backend.h"

#include <RtMidi.h>
#include <unistd.h>

#include <map>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kClientName = "pianogame";

class RtMidiBackend : public MidiBackend {
public:
    explicit RtMidiBackend(std::unique_ptr<RtMidiIn> lister) : lister_(std::move(lister)) {}

    std::vector<std::string> inputPorts() override {
        std::vector<std::string> names;
        try {
            const unsigned count = lister_->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                std::string name = lister_->getPortName(i);
                if (!name.empty()) names.push_back(name);
            }
        } catch (const RtMidiError& e) {
            logTagged(LogPriority::Warn, "midi", "cannot list MIDI inputs: %s", e.getMessage().c_str());
        }
        return names;
    }

    bool open(const std::string& port) override {
        try {
            // Ports are numbered afresh at every change: find this one's number now.
            const unsigned count = lister_->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                if (lister_->getPortName(i) != port) continue;
                auto input = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
                input->ignoreTypes(true, true, true);  // no system exclusive, timing or active sensing
                input->openPort(i, kClientName);
                open_[port] = std::move(input);
                return true;
            }
        } catch (const RtMidiError& e) {
            logTagged(LogPriority::Warn, "midi", "cannot open MIDI input '%s': %s", port.c_str(),
                      e.getMessage().c_str());
        }
        return false;
    }

    void close(const std::string& port) override { open_.erase(port); }

    bool nextMessage(const std::string& port, std::vector<unsigned char>& message) override {
        auto it = open_.find(port);
        if (it == open_.end()) return false;
        try {
            message.clear();
            it->second->getMessage(&message);
            return !message.empty();
        } catch (const RtMidiError&) {
            return false;
        }
    }

private:
    std::unique_ptr<RtMidiIn> lister_;
    std::map<std::string, std::unique_ptr<RtMidiIn>> open_;
};

}  // namespace

std::unique_ptr<MidiBackend> createRtMidiBackend() {
    // Checked first, so a machine without a sequencer gets one line here rather than ALSA's own
    // complaints on the terminal.
    if (::access(kSequencerDevice, R_OK | W_OK) != 0) {
        logTagged(LogPriority::Info, "midi", "no MIDI keyboards: no ALSA sequencer (%s)", kSequencerDevice);
        return nullptr;
    }
    try {
        return std::make_unique<RtMidiBackend>(std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName));
    } catch (const RtMidiError& e) {
        logTagged(LogPriority::Info, "midi", "no MIDI keyboards: %s", e.getMessage().c_str());
        return nullptr;
    }
}

}  // namespace engine
