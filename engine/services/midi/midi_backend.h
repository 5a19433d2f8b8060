// The MIDI system as the port watcher needs it: the input ports present now, opening and closing
// one by name, and the messages received on an open one. A backend (RtMidi on the ALSA sequencer,
// or a test's fake) implements it. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // The names of the input ports present now; a name stands for its port while it exists.
    virtual std::vector<std::string> inputPorts() = 0;
    // Opens `port` for input; false when it cannot be opened (it is tried again at the next scan).
    virtual bool open(const std::string& port) = 0;
    // Closes `port` (opened before); also called for a port that has gone away.
    virtual void close(const std::string& port) = 0;
    // The next message received on the open `port` (status byte first), or false when none waits.
    virtual bool nextMessage(const std::string& port, std::vector<unsigned char>& message) = 0;
    // `notice` is called, on the backend's own receiving thread, each time a message arrives on an
    // open port, so that a waiting main thread can wake and read it at once. Set before any open().
    virtual void setArrivalNotice(std::function<void()> notice) { (void)notice; }
};

}  // namespace engine
