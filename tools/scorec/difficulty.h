// How hard a song is to play, measured on its lead voice, so that each list can run from the
// easiest song to the hardest and the compiler can say where a song belongs.
#pragma once

#include <string>

#include "game/challenge/song_source.h"

namespace scorec {

struct Difficulty {
    int notes = 0;            // lead notes to play (a chord is one)
    double seconds = 0;       // the song's length
    double blackShare = 0;    // share of the lead notes on black keys, 0 to 1
    int rangeSemitones = 0;   // from the lowest lead note to the highest
    double offBeatShare = 0;  // share of the lead notes that start between two beats, 0 to 1

    // One number: 10 per note a second, 20 for a song all on black keys, 10 for a song all off
    // the beat, 0.2 per semitone of range, 1 per 30 s of length. The speed of the notes counts
    // most; a black key is a reach out of the row of white keys a beginner plays first, and a note
    // between the beats has to be timed rather than counted.
    double score() const;
    // "difficulty 15.2 (1.00 notes/s, 0 % black keys, 5 % off the beat, range 12, 84 s)"
    std::string text() const;
};

// The lead voice's difficulty; a chord counts once, by its top note.
Difficulty measureDifficulty(const Song& song);

}  // namespace scorec
