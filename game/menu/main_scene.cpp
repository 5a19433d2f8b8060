// Main menu screen. The activity buttons that open screens of their own are wired where those
// screens live; the share button has no click handler by design.
#include "game/menu/main_scene.h"

#include <functional>

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/services/net/http_client.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/score_server_address.h"
#include "game/app/screen_factory.h"
#include "game/app/session.h"
#include "game/challenge/song_list.h"
#include "game/menu/settings_panel.h"
#include "game/notation/select_puzi.h"

namespace {
// A button with one picture for its normal and pressed state and no disabled picture.
std::shared_ptr<engine::Button> menuButton(const char* picture, float x, float y) {
    auto button = engine::Button::create(picture, picture);
    // A null button is passed on to the caller, which checks it before use, so a button that
    // cannot be made leaves a gap in the menu instead of stopping it.
    if (button) button->setPosition(x, y);
    return button;
}
}  // namespace

std::shared_ptr<MainScene> MainScene::create() {
    return createScreenLayer<MainScene>();
}

std::shared_ptr<engine::Scene> MainScene::createScene() {
    return createScreenScene<MainScene>();
}

MainScene::MainScene() {
    setClassName("MainScene");
}

bool MainScene::init() {
    visibleSize = engine::Engine::get().director().visibleSize();
    float w = visibleSize.width, h = visibleSize.height;

    if (auto background = engine::Picture::create("back_ground.png")) {
        background->setPosition(w / 2, h / 2);
        background->setScale(1.6f, 1.5f);
        addChild(background);
    }

    auto challenge = menuButton("chaungguanmodel.png", 900, 450);
    auto tutorialButton = menuButton("jiaocheng.png", 525, 525);
    auto share = menuButton("sharemodel.png", 900, 225);
    auto exit = menuButton("back.png", 100, 100);
    auto freePlay = menuButton("tanzoumodel.png", 600, 225);
    auto scoreLibrary = menuButton("jianpumodel.png", 675, 525);
    auto drums = menuButton("studymodel.png", 675, 375);
    auto settingsButton = menuButton("shezhi.png", 1190, 95);
    if (settingsButton) {
        settingsButton->setName(kSettingsButtonName);
        settingsButton->setClickHandler([this](engine::Button&) { openSettings(); });
    }

    if (challenge) challenge->setClickHandler([this](engine::Button&) { ToSelectScene(); });
    if (tutorialButton) tutorialButton->setClickHandler([this](engine::Button&) { Tojiaocheng(); });
    if (exit) exit->setClickHandler([this](engine::Button& sender) { tuichu(sender); });
    if (drums) drums->setClickHandler([this](engine::Button&) { tojiazigu(); });
    if (freePlay) freePlay->setClickHandler([this](engine::Button&) { ToTanzoumoshi(); });
    if (scoreLibrary) scoreLibrary->setClickHandler([this](engine::Button&) { dongzuo(); });

    for (const auto& button :
         {challenge, tutorialButton, share, exit, freePlay, scoreLibrary, drums, settingsButton}) {
        if (button) addChild(button);
    }
    return true;
}

void MainScene::ToSelectScene() {
    // The challenge mode starts on its first category; after a run the list opens on the song's.
    leixing = songListFiles().front();
    switchTo(Screen::SongList);
}

void MainScene::Tojiaocheng() {
    float w = visibleSize.width, h = visibleSize.height;
    auto overlay = engine::Picture::create("jiaocheng1.png");
    if (!overlay) overlay = engine::Picture::create(std::shared_ptr<engine::PictureData>());
    overlay->setPosition(w / 2, h / 2);
    // The card hides the menu, so it keeps the touches on it from the buttons under it.
    overlay->setTakesTouches(true);
    addChild(overlay);
    tutorialOverlay = overlay;

    if (auto back = engine::Button::create("back.png", "back.png")) {
        back->setPosition(1200, 680);  // in the tutorial picture's own space
        back->setClickHandler([this](engine::Button& sender) { TomainScene(sender); });
        overlay->addChild(back);
    }
}

void MainScene::openSettings() {
    addChild(makeSettingsPanel());
}

std::shared_ptr<engine::Node> MainScene::keyTarget(const engine::KeyPress& press) {
    // Escape is the back button of the tutorial picture on top, when one is open: the cards are the
    // only children that take touches and carry a button.
    if (press.key != kBackKey) return nullptr;
    for (auto it = children().rbegin(); it != children().rend(); ++it) {
        auto card = std::dynamic_pointer_cast<engine::Picture>(*it);
        if (card && card->takesTouches() && !card->children().empty()) return card->children().front();
    }
    return nullptr;
}

void MainScene::TomainScene(engine::Button& backButton) {
    engine::Node* carrier = backButton.parent();
    // A button that has already been taken out of its overlay has no parent, and there is nothing
    // left to remove.
    if (!carrier) return;
    // Keep the button alive while its own click is still being delivered.
    auto keepAlive = backButton.shared_from_this();
    carrier->removeFromParent();
}

void MainScene::tuichu(engine::Button& /*sender*/) {
    engine::Engine::get().director().end();
}

void MainScene::tojiazigu() {
    switchTo(Screen::DrumKit);
}

void MainScene::ToTanzoumoshi() {
    switchTo(Screen::FreePlay);
}

// The spinner is decoration: without its picture the request and the change of screen still take
// place.
void MainScene::dongzuo() {
    float w = visibleSize.width, h = visibleSize.height;
    if (auto spinner = engine::Picture::create("xuanzhuan1.png")) {
        spinner->setPosition(w / 2, h / 2);
        // Depth 1000 puts the spinner above the menu's buttons, which use the default depth.
        addChild(spinner, 1000);
        // One turn takes 2.0 s, the same as the delay below, so the spinner goes round about once
        // before the score list opens.
        spinner->runAction(engine::repeatForever(engine::rotateBy(2.0, 360)));
    }
    // The delay is a fixed time and does not wait for the response. The request goes out first to
    // give the index 2.0 s to arrive. On a slower connection the list opens before that, and the
    // response is stored later.
    runAction(engine::sequence(engine::call([this] { xiazaiqupu(); }), engine::delay(2.0),
                               engine::call([this] { ToSelectpuzi(); })));
}

void MainScene::xiazaiqupu() {
    engine::HttpClient& client = engine::Engine::get().http();
    auto request = engine::HttpRequest::create();
    request->setType(engine::HttpRequestType::Get);
    request->setUrl(scoreIndexUrl());
    // Not this screen's: the handler stores the index whatever screen is running when it arrives,
    // unless the list that follows has been left by then.
    request->setHandler(&SelectPuzi::onGetFinished);
    request->setOwner(SelectPuzi::newIndexRequestOwner());
    request->setData(SelectPuzi::kRequestData);
    request->setTag("getlist");
    client.setConnectTimeout(SelectPuzi::kConnectTimeout);
    client.setReadTimeout(SelectPuzi::kReadTimeout);
    client.send(std::move(request));
}

void MainScene::ToSelectpuzi() {
    switchTo(Screen::ScoreList);
}
