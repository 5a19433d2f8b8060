// Drum kit screen. Every pad is a button added straight to the screen layer, so the pulse finds
// its pad by tag; the bell zone shares the ride's centre and, added after it, takes the touch
// first inside its 80 x 80 points.
#include "game/drums/jiazigu.h"

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/screen_factory.h"

const DrumPad kDrumPads[14] = {
    {"openhhl.png", 110, 121, 1, 0, "openhh.ogg", 0}, {"closehhl.png", 148, 285, 1, 1, "closehh.ogg", 1},
    {"kick1.png", 430, 142, 1, 11, "kick.ogg", 11},   {"kick2.png", 858, 142, 1, 12, "kick.ogg", 12},
    {"snare.png", 635, 260, 1, 10, "snare.ogg", 10},  {"tom1.png", 411, 393, 1, 6, "tom1.ogg", 6},
    {"tom2.png", 626, 477, 1, 7, "tom2.ogg", 7},      {"tom3.png", 880, 393, 1, 8, "tom3.ogg", 8},
    {"floorr.png", 1180, 185, 1, 9, "floor.ogg", 9},  {"crash1.png", 195, 470, 1, 2, "crash1.ogg", 2},
    {"splash1.png", 480, 536, 1, 3, "splash.ogg", 3}, {"crash2.png", 780, 533, 1, 4, "crash2.ogg", 4},
    {"ride.png", 1110, 480, 1, 5, "ride.ogg", 5},     {"chushigood.png", 1110, 480, 20, 55, "bell.ogg", 5},
};

const DrumKey kDrumKeys[14] = {
    {0, "Z", 46}, {1, "A", 42}, {11, "Space", 36}, {12, "N", 35}, {10, "X", 38}, {6, "S", 48}, {7, "D", 47},
    {8, "F", 45}, {9, "G", 41}, {2, "Q", 49},      {3, "W", 55},  {4, "E", 57},  {5, "R", 51}, {55, "T", 53},
};

std::shared_ptr<Jiazigu> Jiazigu::create() {
    return createScreenLayer<Jiazigu>();
}

std::shared_ptr<engine::Scene> Jiazigu::createScene() {
    return createScreenScene<Jiazigu>();
}

Jiazigu::Jiazigu() {
    setClassName("Jiazigu");
}

bool Jiazigu::init() {
    visibleSize = engine::Engine::get().director().visibleSize();

    if (auto background = engine::Picture::create("back_ground.png")) {
        background->setPosition(visibleSize.width / 2, visibleSize.height / 2);
        background->setScale(1.6f, 1.5f);
        addChild(background);
    }
    if (auto topBar = engine::Picture::create("toulan.png")) {
        topBar->setPosition(640, 675);
        topBar->setScale(1.0f, 1.6f);
        addChild(topBar);
    }
    if (auto back = engine::Button::create("back2.png", "back22.png")) {
        back->setPosition(1180, 680);
        back->setClickHandler([](engine::Button&) { switchTo(Screen::Menu); });
        addChild(back);
        backButton = back;
    }

    for (const DrumPad& pad : kDrumPads) {
        auto button = engine::Button::create(pad.picture, pad.picture);
        if (!button) continue;
        button->setPosition(pad.x, pad.y);
        button->setScale(pad.scale);
        button->setTag(pad.tag);
        // A drum sounds when it is struck: on the touch's start (a key's press), once per touch,
        // not when the finger lifts.
        button->setTouchHandler(
            [this, &pad](engine::Button&, engine::TouchPhase phase, const engine::Touch&) {
                if (phase != engine::TouchPhase::Began) return;
                yinxiang(pad.sample);
                dongzuo(pad.pulseTag);
            });
        addChild(button);
    }
    return true;
}

std::shared_ptr<engine::Node> Jiazigu::keyTarget(const engine::KeyPress& press) {
    if (press.key == kBackKey) return backButton;
    for (const DrumKey& drum : kDrumKeys)
        if (press.key == drum.key) return childByTag(drum.tag);
    return nullptr;
}

std::shared_ptr<engine::Node> Jiazigu::noteTarget(int midiNote) {
    for (const DrumKey& drum : kDrumKeys)
        if (midiNote == drum.midiNote) return childByTag(drum.tag);
    return nullptr;
}

void Jiazigu::onKeyboardInUse(bool inUse) {
    // Made at the first key press, so a screen played by touch alone stays as it was built. The
    // letters go on top of every pad, below each pad's centre.
    if (inUse && keyLetters.empty()) {
        for (const DrumKey& drum : kDrumKeys) {
            auto pad = childByTag(drum.tag);
            if (!pad) continue;
            auto letter = engine::Label::create(drum.key, "", 30);
            letter->setTextColor(engine::Color{50, 20, 80, 255});
            // The bass drums' letters go under their printed name, the bell's above the ride's.
            const float rise = drum.tag == 55 ? 24.0f : (drum.tag == 11 || drum.tag == 12) ? -64.0f : -24.0f;
            letter->setPosition(pad->position().x, pad->position().y + rise);
            addChild(letter, 1);
            keyLetters.push_back(letter);
        }
    }
    for (const auto& letter : keyLetters) letter->setVisible(inUse);
}

void Jiazigu::yinxiang(std::string name) {
    engine::Engine::get().effects().play("jzg/" + name, false, 1.0f, 0.0f, 1.0f);
}

void Jiazigu::dongzuo(int tag) {
    // A pad that failed to load is simply absent; there is nothing to pulse then.
    if (auto pad = childByTag(tag)) {
        pad->runAction(engine::sequence(engine::scaleTo(0.05, 1.1f), engine::scaleTo(0.05, 1.0f)));
    }
}
