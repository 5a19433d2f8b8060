// RtMidi input ports: one RtMidiIn lists the sequencer's ports, one more per open port receives
// on RtMidi's thread into a queue of its own and calls the arrival notice. RtMidi reports failures
// by throwing RtMidiError; none of them leaves this file.
#include "engine/backend/rtmidi/rtmidi_midi_backend.h"

#include <RtMidi.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kClientName = "pianogame";
constexpr std::size_t kMaxQueuedMessages = 4096;  // a port nobody reads must not grow without bound

// One open port: RtMidi's thread pushes, the main thread pops.
struct OpenPort {
    std::unique_ptr<RtMidiIn> input;
    std::mutex mutex;
    std::deque<std::vector<unsigned char>> messages;
    std::function<void()> notice;

    static void received(double, std::vector<unsigned char>* message, void* self) {
        auto& port = *static_cast<OpenPort*>(self);
        if (!message || message->empty()) return;
        {
            std::lock_guard<std::mutex> lock(port.mutex);
            if (port.messages.size() >= kMaxQueuedMessages) return;
            port.messages.push_back(*message);
        }
        if (port.notice) port.notice();
    }
};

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
                auto opened = std::make_unique<OpenPort>();
                opened->notice = notice_;
                opened->input = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
                opened->input->ignoreTypes(true, true,
                                           true);  // no system exclusive, timing or active sensing
                opened->input->setCallback(&OpenPort::received, opened.get());
                opened->input->openPort(i, kClientName);
                open_[port] = std::move(opened);
                return true;
            }
        } catch (const RtMidiError& e) {
            logTagged(LogPriority::Warn, "midi", "cannot open MIDI input '%s': %s", port.c_str(),
                      e.getMessage().c_str());
        }
        return false;
    }

    // Closing the port first stops RtMidi's thread, so no callback runs on the port once it is gone.
    void close(const std::string& port) override {
        auto it = open_.find(port);
        if (it == open_.end()) return;
        try {
            it->second->input->closePort();
        } catch (const RtMidiError&) {
        }
        it->second->input.reset();
        open_.erase(it);
    }

    bool nextMessage(const std::string& port, std::vector<unsigned char>& message) override {
        auto it = open_.find(port);
        if (it == open_.end()) return false;
        std::lock_guard<std::mutex> lock(it->second->mutex);
        if (it->second->messages.empty()) return false;
        message = std::move(it->second->messages.front());
        it->second->messages.pop_front();
        return true;
    }

    void setArrivalNotice(std::function<void()> notice) override { notice_ = std::move(notice); }

private:
    std::unique_ptr<RtMidiIn> lister_;
    std::map<std::string, std::unique_ptr<OpenPort>> open_;
    std::function<void()> notice_;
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
