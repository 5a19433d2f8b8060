// The game's screens by name, and the one call that switches to one. Screens name where they go
// and never include one another; game/navigation.cpp, at the top of the game, builds them.
#pragma once

enum class Screen {
    Splash,       // LoadingScene
    Menu,         // MainScene
    SongList,     // SelectScene
    Play,         // GameScene, on the session's chosen song
    Result,       // TiShi, of the session's last run
    FreePlay,     // Tanzoumoshi
    DrumKit,      // Jiazigu
    ScoreList,    // SelectPuzi
    ScoreViewer,  // GamePuzi, on the session's chosen score
};

// Builds a fresh scene of `screen` and hands it to the engine's director, which destroys the
// running one after this frame. Main thread.
void switchTo(Screen screen);
