// What the page's address asks of the game: "?audio-log" keeps the audio log in the page's
// in-memory file system, "?fixed-dt=SECONDS" advances the clock by exactly that step each animation
// frame (as the desktop's --fixed-dt does), for tests that must not depend on the machine's pace.
// Plain functions, any thread.
#pragma once

#include <string>
#include <vector>

namespace host {

// Where "?audio-log" writes the log (JSON Lines, as --audio-log does on the desktop). In memory
// only: it is not part of the writable folder kept in IndexedDB.
inline constexpr const char* kPageAudioLog = "/tmp/audio-log.jsonl";

struct PageOptions {
    bool audioLog = false;
    double fixedDt = 0.0;               // seconds; 0: the browser's own clock
    std::vector<std::string> problems;  // what was asked for and refused, for the console
};

// Reads a location's query ("?a&b=c", the "?" optional). Names it does not know are left to the
// page; a refused value leaves its setting off and says why in `problems`.
PageOptions readPageOptions(const std::string& query);

}  // namespace host
