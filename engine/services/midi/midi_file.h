// Reads standard MIDI files (formats 0 and 1, ticks per quarter note) into notes, a tempo map and
// time signatures, for importing a player's own songs. Refuses what it cannot read with one
// message; never reads past the bytes it is given and keeps at most what MidiLimits allows.
// Plain functions, no state, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct MidiNote {
    int track = 0;    // from 0, in file order
    int channel = 0;  // 0 ... 15 (9 is General MIDI's drums)
    int pitch = 0;    // 0 ... 127, 60 = middle C
    int velocity = 0;
    std::int64_t startTick = 0, endTick = 0;  // endTick >= startTick
};

struct MidiTempo {
    std::int64_t tick = 0;
    std::int64_t microsPerQuarter = 500000;
};

struct MidiTimeSignature {
    std::int64_t tick = 0;
    int beats = 4;  // numerator
    int unit = 4;   // denominator: 1, 2, 4, ... 64
};

struct MidiTrack {
    std::string name;  // the first track-name meta event, at most 64 bytes
    int notes = 0;
};

struct MidiSong {
    int format = 0;
    int ticksPerQuarter = 480;
    std::vector<MidiTrack> tracks;
    std::vector<MidiNote> notes;  // by start tick, then pitch
    // Sorted by tick, one entry per tick (the last event at a tick wins); the first is at tick 0
    // (120 quarters a minute when the file sets none there).
    std::vector<MidiTempo> tempos;
    // Sorted by tick, one per tick; the first at tick 0 (4/4 when the file sets none there).
    std::vector<MidiTimeSignature> meters;
    std::int64_t endTick = 0;  // the last event of any track

    // Seconds from the start to `tick` by the tempo map.
    double secondsAt(std::int64_t tick) const;
};

struct MidiLimits {
    std::size_t maxBytes = 8u << 20;
    int maxTracks = 256;
    std::size_t maxNotes = 200000;
    std::size_t maxMetaEvents = 20000;  // tempo changes and time signatures each
    double maxSeconds = 3600;           // the song's length by its tempo map
};

// Reads the bytes of a MIDI file. On failure returns false, leaves `song` unspecified and puts one
// sentence in `error` ("format 2 MIDI files (independent patterns) cannot be imported").
bool readMidiFile(const std::string& bytes, MidiSong& song, std::string& error,
                  const MidiLimits& limits = {});

}  // namespace engine
