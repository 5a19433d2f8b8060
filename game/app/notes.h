// The vocabulary of notes and sound samples: the 85 piano note names in keyboard order, the 13
// drum sample files, how a name becomes a sample path, and the 98-sample preload order.
#pragma once

#include <string>
#include <vector>

// The 85 note names from "c1" to "c8" in keyboard order (low to high): within octave N
// cN cNm dN dNm eN fN fNm gN gNm aN aNm bN; "c8" last.
const std::vector<std::string>& noteNames();

// True when `name` is one of the 85 names, exactly (no trimming, lower case only).
bool isNoteName(const std::string& name);

// Index of `name` in noteNames() (0 = c1, 84 = c8), or -1 when it is not a note name.
int noteIndex(const std::string& name);

// The package folder of the piano samples and the count-in sound.
inline constexpr const char* kPianoSampleFolder = "1111/";

// Sample path of a note: "1111/" + name + ".mp3". The name is used exactly as given, unchecked:
// a name outside the vocabulary forms the path of a file that the package does not contain.
std::string notePath(const std::string& name);

// Sample path of a drum: "jzg/" + file (the file name includes its extension).
std::string drumPath(const std::string& file);

// The 13 drum sample file names, in preload order ("closehh.ogg" ... "bell.ogg").
const std::vector<std::string>& drumFiles();

// The count-in sound played when a challenge song starts (not preloaded).
inline constexpr const char* kCountInSample = "1111/go.mp3";

// Lane of a note on the play scene's one-octave keyboard: its letter plus "m" when raised
// ("c4m" -> "cm", "e2" -> "e"), ignoring the octave. Empty when `name` is not a note name.
std::string laneName(const std::string& name);

// The 98 sample paths in the order the start-up preload requests them: the piano notes by letter
// a b c d e f g, octaves 1..7 with each raised note right after its plain note and "c8" right after
// "c7m", then the 13 drums in drumFiles() order.
const std::vector<std::string>& preloadOrder();
