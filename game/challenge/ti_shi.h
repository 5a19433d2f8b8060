// The result screen after a challenge song: song name, score, the song's best score so far, the
// perfect, miss, good and early counts and a rating; it stores the score under the song's name (and
// the run in the run table) and, from 70 on, unlocks the next song of the list and offers to play
// it. Replay (the song just played), next song and song-list buttons lead on. Main thread only.
#pragma once

#include <memory>

#include "engine/core/node.h"

class TiShi : public engine::Layer {
public:
    static std::shared_ptr<TiShi> create();
    static std::shared_ptr<engine::Scene> createScene();

    TiShi();
    // Builds the whole screen from the session values and writes the results to the store.
    bool init();
};
