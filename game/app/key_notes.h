// The notes of the piano keys that fingers hold down (a touch, a computer key, a MIDI key: each is
// a finger): a press plays its key's note, and with the dampers setting on, letting go of the key
// damps it (the sustain pedal holds it on). With the setting off a note rings to its end, as the
// touch screen game always did. One per screen with piano keys. Main thread.
#pragma once

#include <string>
#include <unordered_map>

class KeyNotes {
public:
    // Plays the sample `path` for `finger`'s press; a note the finger held before (a glide from
    // another key) counts as let go.
    void press(int finger, const std::string& path);
    // `finger` let go of its key (lifted, or glided off it onto no key).
    void release(int finger);

private:
    std::unordered_map<int, int> voices_;  // finger -> the voice of the note it holds
};
