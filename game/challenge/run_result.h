// What a finished challenge run comes to: the score from the four counts, its rating picture, and
// the song that follows the played one in its category list. Plain functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/challenge/song_list.h"

// (perfect + good) x 100 / (perfect + miss + good + early), truncated; 0 when no note was judged.
int32_t runScore(int32_t perfect, int32_t good, int32_t early, int32_t miss);

// "Ratings_4.png" from 80, "Ratings_5.png" from 70, "Ratings_6.png" from 60, else "Ratings_7.png".
const char* ratingPicture(int32_t score);

// A score at or above this unlocks the next song of the list.
inline constexpr int32_t kUnlockScore = 70;

// The song's best score so far, this run's `score` included: the best of the challenge runs the run
// table holds (none before the first) and of the song's stored latest result (a song played before
// runs were kept has only that; a text that is not a whole number from 0 to 100 counts as nothing).
int32_t bestScore(int32_t score, std::optional<int> bestRun, const std::string& storedLatest);

// The song after `name` in a list text. The played song's line is the first line, ended by a line
// feed, whose name field is exactly `name` and that ends with the name and "-"; the next song is
// cut from the text after that line with the cuts of a list line (its name between "=" and "-",
// its path between "-" and "="). Nothing when no such line exists or no line with a name follows
// it (the rest holds no "=", or the name cut is empty).
std::optional<SongLine> nextSongAfter(const std::string& listText, const std::string& name);
