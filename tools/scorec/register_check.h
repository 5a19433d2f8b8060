// The backing must stay under the tune: a backing chord whose top note is above the lead note
// sounding with it buries the melody the player is following.
#pragma once

#include <vector>

#include "game/challenge/song_source.h"

namespace scorec {

// One warning for each backing event whose top note is above a lead note (the top of a lead
// chord) that sounds at the same time, at the backing event's line and bar. A note sounds from its
// start until the next event of its voice, across score bars when it is held over.
std::vector<Problem> registerWarnings(const Song& song);

}  // namespace scorec
