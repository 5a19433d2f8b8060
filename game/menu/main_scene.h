// The main menu: background, the four activity buttons, the tutorial overlay, exit and share.
#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace engine {
class Button;
class Picture;
}  // namespace engine

class MainScene : public engine::Layer {
public:
    static std::shared_ptr<MainScene> create();
    static std::shared_ptr<engine::Scene> createScene();

    MainScene();
    bool init();

    // Replaces the menu with the song list of the challenge mode.
    void ToSelectScene();
    // Lays one more tutorial picture (with its own back button) over the menu; the picture takes
    // every touch on it, so the menu's buttons under it do not react.
    void Tojiaocheng();
    // Removes the tutorial picture that carries `backButton` (and the button with it).
    void TomainScene(engine::Button& backButton);
    // Ends the application; the sender is ignored.
    void tuichu(engine::Button& sender);
    // Replaces the menu with a new drum kit.
    void tojiazigu();
    // Replaces the menu with the free-play keyboards.
    void ToTanzoumoshi();
    // The score-library button: a spinner over the menu, the index request, and 2.0 s later the
    // score list (which reads whatever index the writable folder holds by then).
    void dongzuo();
    // Sends the score-index request; its response is stored by SelectPuzi::onGetFinished.
    void xiazaiqupu();
    // Replaces the menu with a new score list.
    void ToSelectpuzi();

    // Lays the settings panel over the menu (it takes every touch on it; its close button removes it).
    void openSettings();

    // Escape is the back button of the tutorial picture or the settings panel on top.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;

    // The tutorial picture most recently laid over the menu, or null (not kept alive by the menu).
    engine::Picture* tutorial() const { return tutorialOverlay.lock().get(); }

private:
    engine::Size visibleSize;
    std::weak_ptr<engine::Picture> tutorialOverlay;
};
