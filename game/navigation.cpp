// Where every screen switch of the game lands: the only file that knows every screen, so the
// screens themselves stand apart from one another.
#include "game/app/navigation.h"

#include <memory>

#include "engine/core/director.h"
#include "engine/engine.h"
#include "game/app/loading_scene.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/select_scene.h"
#include "game/challenge/ti_shi.h"
#include "game/drums/jiazigu.h"
#include "game/keyboard/tanzoumoshi.h"
#include "game/menu/main_scene.h"
#include "game/notation/game_puzi.h"
#include "game/notation/select_puzi.h"

namespace {

// Turns a Screen value into a newly built scene and hands it to the director. Each switch creates
// its scene afresh through that screen's createScene, so nothing held in a screen object carries
// over to its next visit. The switch statement has no default, and a value that matches no case
// falls through to a null scene.
std::shared_ptr<engine::Scene> buildScreen(Screen screen) {
    switch (screen) {
        case Screen::Splash:
            return LoadingScene::createScene();
        case Screen::Menu:
            return MainScene::createScene();
        case Screen::SongList:
            return SelectScene::createScene();
        case Screen::Play:
            return GameScene::createScene();
        case Screen::Result:
            return TiShi::createScene();
        case Screen::FreePlay:
            return Tanzoumoshi::createScene();
        case Screen::DrumKit:
            return Jiazigu::createScene();
        case Screen::ScoreList:
            return SelectPuzi::createScene();
        case Screen::ScoreViewer:
            return GamePuzi::createScene();
    }
    return nullptr;
}

}  // namespace

// The new scene is fully built before the director is asked to replace the current one, so a
// screen's init runs while the old screen is still in place.
void switchTo(Screen screen) {
    engine::Engine::get().director().replaceScene(buildScreen(screen));
}
