// A song's history, laid over the song list: its latest runs (up to 20) as a small bar chart of
// their scores with the date of each, challenge runs and practice runs in two colours, and its best
// challenge score. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/picture.h"

class SongHistory : public engine::Picture {
public:
    // The runs in the chart, at most.
    static constexpr std::size_t kRuns = 20;
    static constexpr const char* kName = "song-history";
    static constexpr const char* kClose = "song-history-close";

    // Reads the song's runs from the engine's store. The close button takes the sheet off its parent.
    static std::shared_ptr<SongHistory> create(const std::string& song);
};
