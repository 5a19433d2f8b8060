// The session values that screens hand to one another. Plain process-wide globals: empty or
// zero at start, kept across screen switches, lost at exit. Read and written on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Challenge mode: the chosen song and category.
extern std::string lujing;      // score file name of the chosen song, relative to "gangxml/"
extern std::string gequmingzi;  // name of the chosen song (its key in the key-value store)
extern std::string leixing;     // list file of the chosen category, e.g. "liuxingyinyue.txt"
// What the last import of a player's MIDI file did or why it was refused; the song list shows it
// once and empties it.
extern std::string importNotice;

// Challenge mode: the four counts of the current or last run.
extern int32_t mis;          // misses
extern int32_t fenperfect;   // perfect hits
extern int32_t fengood;      // good hits
extern int32_t fenqiangpai;  // early hits
// Challenge mode: the last run's score file could not be read (missing, empty or damaged), so the
// run has no result to show or store.
extern bool scoreUnreadable;

// Score library: local files of the chosen score's pages, in the order they were stored, and
// the number of pages it has.
extern std::vector<std::string> quputupian;
extern int32_t zhangshu;
