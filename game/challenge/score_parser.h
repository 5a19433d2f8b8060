// Parses a descrambled challenge score into two voices of bars of note records, the way the play
// scene expects them. Plain functions, no state, any thread. Any input gives a defined result.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One note: exactly the keys "s" (note name, empty for a rest) and "d" (gap in milliseconds to
// the next note of the same voice in the same bar, as text).
using NoteRecord = std::map<std::string, std::string>;
using Bar = std::vector<NoteRecord>;
using Voice = std::vector<Bar>;

struct ParsedScore {
    Voice leadBars;              // voice 1: the notes the player plays
    Voice backingBars;           // voice 2: heard automatically
    int32_t barCount = 0;        // bars in leadBars; 0 when the text is not exactly two voices
    std::string headerText;      // the text between "<tou>" and "</tou"
    float headerValue = 0.0f;    // headerText read as a number (0 when it holds none)
    float barInterval = 0.005f;  // seconds: (headerValue + 5) / 1000 in single precision
};

// Parses a descrambled score text. A text without "<tou>" (a missing, unreadable or empty file
// included) is an empty score: barCount 0, both voices empty, interval 0.005 s. Otherwise the text
// is split at "</part>"; exactly two pieces give the two voices, anything else an empty score.
// Each voice is split at "</nu" into bars, each bar at "</no" into note chunks; a chunk is kept when
// it contains both "<s" and "<d": "s" runs from after the first "<s" to the first "</s" of the
// chunk (to the chunk's end when that stands before "<s" or is missing), "d" likewise.
// Hostile numbers are passed on as read: the interval and gaps may be negative, infinite or NaN.
ParsedScore parseScore(const std::string& descrambled);

// Reads a score file's raw (scrambled) bytes: parseScore(jiemi(raw)).
ParsedScore parseScoreFile(const std::string& raw);

// A text read as a number the way the C library does (strtod: leading blanks skipped, reading
// stops at the first character that does not fit, no number gives 0), narrowed to float.
float textToFloat(const std::string& text);

// The gap "d" of a note in milliseconds, read with textToFloat (0 when the record lacks "d").
float noteGap(const NoteRecord& note);

// The note name "s" of a note (empty for a rest or when the record lacks "s").
std::string noteName(const NoteRecord& note);

// The backing bar that plays with lead bar `index` (from 0). When voice 2 has fewer bars than
// voice 1 (or index is out of range) the answer is an empty bar: that bar's backing is silent.
const Bar& backingBarFor(const ParsedScore& score, int32_t index);
