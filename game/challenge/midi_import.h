// Turns a MIDI song into a challenge song source (assets-src/songs/FORMAT.md): the melody becomes
// the lead voice, the rest a backing the samples can carry, every time moved to the song format's
// grid. The source is then compiled like any other. Plain functions, no state, any thread.
#pragma once

#include <string>
#include <vector>

#include "engine/services/midi/midi_file.h"

struct MidiImportOptions {
    int track = 0;         // the lead voice's track, from 1 in file order; 0 chooses the melody
    std::string name;      // the song's shown name (cleaned to the format's rules)
    std::string fileStem;  // score file name without ".xml"; cleaned to [a-z0-9_]
    std::string origin;    // where the file came from, for the source's origin line
};

struct MidiImport {
    std::string source;  // the song source text
    std::string name, file, level;
    int bars = 0;
    int leadTrack = 0;    // from 1
    int leadChannel = 0;  // from 1
    int leadNotes = 0, backingNotes = 0;
    int movedNotes = 0;                      // notes whose start moved to the grid
    double meanShiftMs = 0, maxShiftMs = 0;  // how far those moved
    // What the import chose and changed, one sentence a line: the lead track, what moved to the
    // grid and by how much, the tempo, the meter, dropped bars and notes, the level.
    std::vector<std::string> report;
};

// Converts. Returns false with one sentence in `error` when the song gives nothing to play (no
// notes but drums, the chosen track missing or empty).
bool importMidiSong(const engine::MidiSong& song, const MidiImportOptions& options, MidiImport& result,
                    std::string& error);

// `name` as the song format allows it: without "-", "=", "<", ">" and control bytes ("#" as "♯"), blanks
// trimmed, at most 48 bytes of whole UTF-8 characters; "我的乐曲" when nothing is left.
std::string cleanSongName(const std::string& name);

// `stem` lower-cased with every byte outside [a-z0-9_] as "_", at most 40 bytes; "song" when empty.
std::string cleanFileStem(const std::string& stem);

// The level label for a lead voice of `notesPerSecond` with `blackShare` (0 to 1) of its notes on
// black keys: "lv 1" to "lv 5".
std::string estimateLevel(double notesPerSecond, double blackShare);
