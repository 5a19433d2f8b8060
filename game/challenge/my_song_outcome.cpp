// An import's outcome handed to the song list; see my_song_outcome.h.
#include "game/challenge/my_song_outcome.h"

#include <string>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/engine.h"
#include "game/app/navigation.h"
#include "game/app/session.h"

// Copies the report to the log, then sets importNotice and leixing before any switch of scene, so
// a list opened here finds both. A refused import takes the same path: its report is empty but its
// notice is still set.
void presentMySongImport(const MySongImport& outcome, bool showList) {
    for (const std::string& line : outcome.song.report)
        logTagged(engine::LogPriority::Info, "import", "%s", line.c_str());
    importNotice = outcome.notice;
    leixing = kMySongsList;
    engine::Scene* scene = engine::Engine::get().director().runningScene();
    const std::string running = scene ? scene->dumpName() : "";
    if (showList && running != "LoadingScene" && running != "GameScene") switchTo(Screen::SongList);
}
