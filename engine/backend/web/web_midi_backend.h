// MIDI keyboards in the browser build, through the page's Web MIDI (navigator.requestMIDIAccess,
// without system exclusive). Where the browser has no Web MIDI (or not on this page: it asks for a
// secure context, https or localhost) or the player refuses it, there are no ports and nothing is said
// but one line in the debug log.
#pragma once

#include <functional>
#include <memory>

#include "engine/services/midi/midi_backend.h"

namespace engine {

class WebMidiBackend : public MidiBackend {
public:
    // `notice` is called, on the page's main thread and never from inside a call of this backend,
    // each time the browser's list of MIDI ports changes (the access granted, a port plugged in or
    // taken away), so that the ports can be scanned at once.
    virtual void setPortsChangedNotice(std::function<void()> notice) = 0;
};

// The backend, asking the player for MIDI access now; null (after one line in the debug log) when
// the page has no Web MIDI. Main thread; one a page.
std::unique_ptr<WebMidiBackend> createWebMidiBackend();

}  // namespace engine
