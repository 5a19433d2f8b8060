// The MIDI backend on RtMidi over the ALSA sequencer.
#pragma once

#include <memory>

#include "engine/services/midi/midi_backend.h"

namespace engine {

// Null (after one line in the debug log) when there is no MIDI system: no sequencer device, or
// RtMidi cannot reach it.
std::unique_ptr<MidiBackend> createRtMidiBackend();

}  // namespace engine
