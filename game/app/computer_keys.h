// The computer-keyboard and MIDI layout the screens share: "musical typing" (the home row plays
// the white keys of one octave, the row above its black keys, as in desktop music programs) and
// the MIDI note numbers of the game's 85 notes.
#pragma once

#include <string>

// The semitone above the octave's C that computer key `key` (an SDL key name) plays:
// A W S E D F T G Y H U J K = C C# D D# E F F# G G# A A# B C, so 0 ... 12; -1 for any other key.
int musicalTypingSemitone(const std::string& key);

// The key letter of semitone 0 ... 12 ("A" ... "K"), empty outside.
std::string musicalTypingKey(int semitone);

// The note name of MIDI note `midiNote`: 24 is "c1", 60 "c4", 61 "c4m", 108 "c8"; empty outside
// 24 ... 108, the notes the game has no key for.
std::string midiNoteName(int midiNote);

// The computer key that acts as each screen's back button.
inline constexpr const char* kBackKey = "Escape";
