// The player's settings: the dampers and the master volume, kept in one file (settings.json) in
// the settings folder the host names (on the desktop $XDG_CONFIG_HOME/pianogame, else the writable
// folder). Read once at the start, written whole at every change through a temporary file renamed
// over the old one, so a crash never leaves half a file. Main thread.
#pragma once

#include <string>

struct Settings {
    // Off: a key's note rings on after the key is let go, as the touch screen game always did.
    // On: letting go of a key (a finger, a computer key, a MIDI note-off) damps its note within
    // about 0.15 s, as a piano's dampers do; the MIDI sustain pedal holds damped notes until it
    // comes up.
    bool dampers = false;
    int volumePercent = 100;  // the master volume, 0 ... 100
};

namespace settings {

// The settings in force: the defaults until load() has run.
const Settings& current();

// The settings file: "settings.json" in the engine's settings folder.
std::string filePath();

// Reads the settings file into current() and hands the volume to the effect player. A missing
// file gives the defaults; a file that is not settings (damaged, cut, not JSON) gives the
// defaults and one line in the log, and is left as it is until the next change replaces it.
void load();

// Makes `changed` the settings in force, hands the volume to the effect player and writes the
// file. Members of the file this game does not know are kept. False (logged) when the file cannot
// be written; the settings are in force all the same.
bool change(const Settings& changed);

// The linear gain of a volume percentage: the square law of the MIDI velocities (50 % is -12 dB).
float volumeGain(int percent);

}  // namespace settings
