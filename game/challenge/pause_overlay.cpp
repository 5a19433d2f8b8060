// The pause overlay's layout (see pause_overlay.h).
#include "game/challenge/pause_overlay.h"

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/picture.h"

namespace {

// The panel is centred on the canvas; its buttons stand in a column under its ribbon.
constexpr float kButtonYs[] = {440.0f, 325.0f, 210.0f};

void addButton(engine::Node& overlay, const char* picture, const char* name, float y,
               std::function<void()> choice) {
    auto button = engine::Button::create(picture, picture);
    if (!button) return;
    button->setPosition(640, y);
    button->setName(name);
    button->setClickHandler([choice = std::move(choice)](engine::Button&) {
        if (choice) choice();
    });
    overlay.addChild(button);
}

}  // namespace

std::shared_ptr<engine::Node> makePauseOverlay(PauseChoices choices) {
    auto overlay = engine::Node::create();
    overlay->setName(kPauseOverlayName);
    // A button that does nothing: it takes the touches meant for the keys and the top bar under it.
    if (auto shade = engine::Button::create("pause_shade.png", "pause_shade.png")) {
        shade->setPosition(640, 360);
        overlay->addChild(shade);
    }
    auto panel = engine::Picture::create("pause_panel.png");
    panel->setPosition(640, 360);
    overlay->addChild(panel);
    addButton(*overlay, "resume.png", kResumeButtonName, kButtonYs[0], std::move(choices.resume));
    addButton(*overlay, "restart.png", kRestartButtonName, kButtonYs[1], std::move(choices.restart));
    addButton(*overlay, "rexuan.png", kListButtonName, kButtonYs[2], std::move(choices.toList));
    return overlay;
}
