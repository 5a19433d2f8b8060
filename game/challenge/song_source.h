// Song sources (assets-src/songs/FORMAT.md): reads and checks one source and writes its scrambled
// score file, read back with the game's own loader before it is kept. The game compiles the
// songs a player imports with it; the score compiler (tools/scorec) builds the package's.
// Single-threaded per call, no global state, any thread.
#pragma once

#include <string>
#include <vector>

namespace scorec {

// A refusal. Shown as "FILE:LINE: bar N (VOICE): MESSAGE"; the line, bar and voice parts are
// left out when they do not apply (line or bar 0, voice empty).
struct Problem {
    std::string file;
    int line = 0;
    int bar = 0;
    std::string voice;  // "lead" or "backing", or empty
    std::string message;
    std::string text() const;
};

// One event of a bar: a rest (no notes), a note, or a chord, with its start and gap.
struct Event {
    std::vector<std::string> notes;  // empty for a rest
    long long startUs = 0;           // from the bar start, microseconds (rounded)
    long long gapUs = 0;             // to the next event or the bar end, microseconds
    int line = 0;
    bool heldOver = false;  // the rest of a note held across a score bar's end (written as a rest)
};

// A bar as the score file holds it: a bar of the source or, when the meter changes, a piece of one.
struct SourceBar {
    std::vector<Event> events;
    int line = 0;    // where the source bar starts
    int beats = 0;   // length in beats
    int number = 0;  // the source bar it is (a piece of), from 1
};

// A checked song source.
struct Song {
    std::string sourceFile;  // as given, for messages
    std::string name, file, level, origin;
    std::string tempoText, meterText;
    // The score file's bar: the meter's beats, or for a song whose meter changes the largest
    // length that every bar of it is a whole number of (5/4 and 4/4 bars give 1 beat).
    int beatsPerBar = 0;
    long long barUs = 0;  // bar length in microseconds
    std::vector<SourceBar> lead, backing;
};

// `text` without the spaces, tabs and carriage returns at either end: a source line's blanks.
std::string trim(const std::string& text);

// Parses and checks one source text. Returns false and appends to `problems` when it is refused.
bool parseSong(const std::string& sourceFile, const std::string& sourceText, Song& song,
               std::vector<Problem>& problems);

// The descrambled score text of a checked song: header, two voices, nothing after the second
// "</part>".
std::string scoreText(const Song& song);

// Compiles one source into the scrambled score file's bytes. The result is checked by parsing it
// back with the game's own loader. Returns false and appends to `problems` when refused.
bool compileSong(const std::string& sourceFile, const std::string& sourceText, std::string& scoreFile,
                 std::vector<Problem>& problems);

// Milliseconds with up to three decimals, trailing zeros dropped: 2400000 -> "2400", 833333 -> "833.333".
std::string formatMs(long long microseconds);

// True for a score file name as the package and the writable folder hold them: [a-z0-9_]+.xml.
bool isScoreFileName(const std::string& file);

// A source text quoted for a message; control bytes are shown as \xNN and long texts shortened.
std::string inQuotes(const std::string& s);

}  // namespace scorec
