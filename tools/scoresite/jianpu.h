// Numbered notation (jianpu) as the score site draws it: bars of cells, each a digit 1-7 (with an
// accidental and octave dots), a rest 0, or a dash that holds the note before it for one more
// beat; underlines halve a cell's length, a dot adds half. Made from a song source's lead voice.
#pragma once

#include <string>
#include <vector>

#include "tools/scorec/song_compiler.h"

namespace scoresite {

struct Cell {
    enum class Kind { Note, Rest, Dash };
    Kind kind = Kind::Note;
    int degree = 1;              // 1-7 for a note
    char accidental = 0;         // '#', 'b' or 0
    int octave = 0;              // dots: +1, +2 above; -1, -2 below
    int underlines = 0;          // 0 quarter, 1 eighth, 2 sixteenth, 3 thirty-second
    bool dotted = false;         // half as long again
    bool tiedToNext = false;     // the next note cell continues this one (same pitch)
    bool startsNote = true;      // false for a continuation after a tie, and for dashes
    bool slurredToNext = false;  // one syllable sung over this note and the next (a slur)
    double start = 0.0;          // from the bar's start, in quarter notes (groups the underlines by beat)
    std::string lyric;           // the syllable under this cell, or empty
};

struct Bar {
    std::vector<Cell> cells;
};

struct Jianpu {
    std::string title;
    std::string keyText;     // "1=C"
    std::string meterText;   // "4/4"
    std::string tempoText;   // beats a minute, as the song gives it ("72")
    int beatUnit = 4;        // the meter's lower number: the note value the tempo counts
    double beamGroup = 1.0;  // quarters that one run of underlines may span (1.5 in 6/8)
    std::vector<Bar> bars;
};

// The tonic's pitch class (0 = C ... 11 = B) from "C", "F#", "Bb" (any case); -1 when not a key.
int tonicPitchClass(const std::string& key);
// "1=C", "1=#F", "1=bB": how the key is written above a numbered score.
std::string keyLabel(const std::string& key);

// Where "1" sits: the key with the octave of the undotted 1 ("C4" is middle C, "G3" the G below
// it, "Bb4"). Returns the pitch (MIDI numbering, C4 = 60) and the key without its octave, or -1.
int tonicPitch(const std::string& keyWithOctave, std::string& key);

// The library's one rule for where "1" sits: the tonic of the octave (from that 1 up to its 7)
// that holds the most notes of bars `firstBar` to `lastBar` (1-based, inclusive, 0 = to the end),
// so that most notes need no dots; of two such octaves the lower. Returns the pitch of that 1.
int ruleTonicPitch(const scorec::Song& song, int tonicPc, int firstBar, int lastBar);

// The cells of `quarters` quarter notes of one pitch (or of a rest), starting at `start`:
// a single cell where one can hold it, else a head with dashes and tied continuations.
std::vector<Cell> cellsFor(const Cell& pitch, double quarters, double start);

// The lead voice of `song` (bars `firstBar` to `lastBar`, 1-based, inclusive; 0 = to the end) in
// numbered notation, the undotted 1 at the pitch `tonic` (MIDI numbering); a chord shows its top
// note. A song whose first bar starts with a rest opens with a pickup of the rest of that bar:
// shown from bar 1, the pickup is an incomplete bar of its notes only; and a range that ends inside
// the song leaves out the pickup of the next verse at the end of its last bar (a last bar left with
// rests only is left out), so the score ends on the verse's last note. Returns false with a message
// for a bar range outside the song or a song whose meter changes (its bars do not keep one length).
bool jianpuFromSong(const scorec::Song& song, int tonic, int firstBar, int lastBar, Jianpu& out,
                    std::string& error);

// Puts one syllable under each cell that starts a note, in order; "_" holds the syllable before
// over this note too (no syllable of its own, a slur from the note before). False when there are
// more syllables than notes.
bool addLyrics(Jianpu& score, const std::vector<std::string>& syllables, std::string& error);

}  // namespace scoresite
