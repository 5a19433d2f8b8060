// Musical typing and MIDI note numbers (see computer_keys.h).
#include "game/app/computer_keys.h"

#include "game/app/notes.h"

namespace {
// Maps computer keys and MIDI numbers to notes by position: a key's index here is its semitone,
// and a MIDI number less 24 indexes noteNames().
const char* const kTypingKeys[] = {"A", "W", "S", "E", "D", "F", "T", "G", "Y", "H", "U", "J", "K"};
constexpr int kLowestMidiNote = 24;  // c1
}  // namespace

int musicalTypingSemitone(const std::string& key) {
    for (int i = 0; i < 13; ++i)
        if (key == kTypingKeys[i]) return i;
    return -1;
}

std::string musicalTypingKey(int semitone) {
    return semitone >= 0 && semitone < 13 ? kTypingKeys[semitone] : "";
}

std::string midiNoteName(int midiNote) {
    // 61 gives 37: three octaves of twelve names, then the second name of octave 4.
    const int index = midiNote - kLowestMidiNote;
    const auto& names = noteNames();
    return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : "";
}
