// Score viewer: list button, background, the page view of the stored pages, and the keyboard
// panel of the viewer's parameter row, answered by the viewer's own touch handler.
#include "game/notation/game_puzi.h"

#include <algorithm>

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image_box.h"
#include "engine/ui/paged_view.h"
#include "engine/ui/picture.h"
#include "engine/ui/slider.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/screen_factory.h"
#include "game/app/session.h"

namespace {
// Shows the stored score pages above a playable keyboard. init builds one page per picture path,
// each of this size, then the keyboard panel, whose strip, slider and glide mark it keeps as
// members. Touches arrive in touchEvent, while keyTarget and noteTarget turn computer keys and
// MIDI notes into the node to press. Whatever moves the strip is followed by placeLetters, so the
// letters stay with the strip. The handlers rely on those members, so init has to come first.
constexpr engine::Size kPageSize{1280, 305};
}

std::shared_ptr<GamePuzi> GamePuzi::create() {
    return createScreenLayer<GamePuzi>();
}

std::shared_ptr<engine::Scene> GamePuzi::createScene() {
    return createScreenScene<GamePuzi>();
}

GamePuzi::GamePuzi() : glideStep(0) {
    setClassName("GamePuzi");
}

bool GamePuzi::init() {
    winSize = engine::Engine::get().director().visibleSize();
    float w = winSize.width, h = winSize.height;

    if (auto list = engine::Button::create("chakanliebiao.png", "chakanliebiao.png")) {
        list->setPosition(1180, 665);
        // The button is not kept as a member; keyTarget and dongzuo find it again by this tag.
        list->setTag(kListButtonTag);
        list->setClickHandler([this](engine::Button&) { dongzuo(); });
        addChild(list, 1);
    }

    // The top bar goes in first so that the background is drawn over it where they overlap.
    auto background = engine::Picture::create("back_ground_b.png");
    auto topBar = engine::Picture::create("start_top.png");
    engine::Vec2 backgroundAt{w / 2, h / 2 + 100};
    if (topBar) {
        // On a 1280 x 720 view this puts the bar at (640, 660) and the background at (640, 460).
        topBar->setPosition(backgroundAt.x, backgroundAt.y + 200);
        topBar->setScale(1.6f, 1.0f);
        addChild(topBar, 0);
    }
    if (background) {
        background->setPosition(backgroundAt);
        addChild(background, 0);
    }

    scorePages = engine::PagedView::create(kPageSize);
    scorePages->setAnchorPoint({0, 0});
    // With its bottom-left corner as anchor, the view covers y 310 to 615, which leaves the space
    // below it to the keyboard.
    scorePages->setPosition(0, 310);
    // The page download opens the viewer only with every page stored; should the list be short
    // anyway, only the pages there are are shown.
    int pageCount = std::clamp<int>(zhangshu, 0, int(quputupian.size()));
    for (int i = 0; i < pageCount; ++i) {
        const std::string& path = quputupian[std::size_t(i)];
        logDebug("%s", path.c_str());
        auto page = engine::Node::create();
        page->setContentSize(kPageSize);
        // The page and its picture carry the same tag, counted from the first page: the third page
        // has kFirstPageTag + 2.
        page->setTag(kFirstPageTag + i);
        // Read afresh: a later download overwrites a page file of the same name.
        auto picture = engine::ImageBox::create(path, engine::ImageBox::Source::Uncached);
        picture->setTag(kFirstPageTag + i);
        picture->setAnchorPoint({0.5f, 0.5f});
        picture->setSizeAdaptation(false);
        picture->setSize(kPageSize);
        // Centred at (640, 152.5), a picture of the page's own size covers the page exactly.
        picture->setPosition(kPageSize.width / 2, kPageSize.height / 2);
        page->addChild(picture);
        scorePages->addPage(page);
    }
    addChild(scorePages, 0);

    auto touches = [this](engine::Button& widget, engine::TouchPhase phase, const engine::Touch& touch,
                          KeyboardWidget role) { touchEvent(widget, phase, touch, role); };
    glideStep = 1;
    KeyboardPanel panel = buildKeyboardPanel(*this, kScoreViewerKeyboard, winSize, touches,
                                             [this](engine::Slider&, int percent) {
                                                 // keyStrip is assigned only after buildKeyboardPanel
                                                 // returns, so a percent change reported during the
                                                 // build finds no strip and is ignored.
                                                 if (!keyStrip) return;
                                                 followSlider(*keyStrip, percent);
                                                 typing.placeLetters(*keyStrip, keyboardInUse);
                                             });
    // From here on the slider callback and the touch handler have the parts they work on.
    octaveSlider = panel.slider;
    keyStrip = panel.strip;
    glideMark = panel.glideMark;
    return true;
}

// Notes are started and released by finger, because a glide can carry the finger away from the
// widget it first touched. Ended and Cancelled both release the note, reset the glide counter and
// hide the mark; only Ended goes on to arrows.
void GamePuzi::touchEvent(engine::Button& widget, engine::TouchPhase eventType, const engine::Touch& touch,
                          KeyboardWidget role) {
    switch (eventType) {
        case engine::TouchPhase::Began:
            keyboardTouchBegan(widget, role, keyNotes, touch.finger);
            break;
        case engine::TouchPhase::Moved:
            glideKey(*keyStrip, *glideMark, kScoreViewerKeyboard, role, touch, glideStep, keyNotes);
            break;
        case engine::TouchPhase::Ended:
            keyNotes.release(touch.finger);
            glideStep = 1;
            glideMark->setVisible(false);
            // An arrow moves the strip when the finger lifts, not when it lands. The slider is
            // passed along so that it can be kept in step with the strip.
            if (role.part == KeyboardPart::Arrow) {
                moveByArrow(Arrow(role.index), *keyStrip, octaveSlider.get());
                typing.placeLetters(*keyStrip, keyboardInUse);
            }
            logDebug("TOUCH_EVENT_ENDED");
            break;
        case engine::TouchPhase::Cancelled:
            keyNotes.release(touch.finger);
            glideStep = 1;
            glideMark->setVisible(false);
            logDebug("TOUCH_EVENT_CANCELED");
            break;
    }
}

// With a single keyboard Shift makes no difference here. Z moves the typing octave by -1 and X by
// +1, and both return null because nothing is left to press.
std::shared_ptr<engine::Node> GamePuzi::keyTarget(const engine::KeyPress& press) {
    if (press.key == kBackKey) return childByTag(kListButtonTag);
    if (press.key == "Z" || press.key == "X") {
        typing.moveOctave(*keyStrip, octaveSlider.get(), press.key == "Z" ? -1 : 1);
        typing.placeLetters(*keyStrip, keyboardInUse);
        return nullptr;
    }
    const int semitone = musicalTypingSemitone(press.key);
    // Keys that play no note give a negative semitone and so no target.
    return semitone < 0 ? nullptr : typing.key(*keyStrip, semitone);
}

std::shared_ptr<engine::Node> GamePuzi::noteTarget(int midiNote) {
    return typing.midiKey(*keyStrip, midiNote);
}

// The flag is also stored because the slider, the arrows and Z/X pass it again each time they
// place the letters.
void GamePuzi::onKeyboardInUse(bool inUse) {
    keyboardInUse = inUse;
    typing.placeLetters(*keyStrip, inUse);
}

// Shrinks the button to 0.7 and back to full size, 0.1 s each, and leaves the screen only after
// that, about 0.2 s after the click. Without the button there is nothing to run the actions on, so
// nothing happens.
void GamePuzi::dongzuo() {
    auto list = childByTag(kListButtonTag);
    if (!list) return;
    list->runAction(engine::sequence(engine::scaleTo(0.1, 0.7f), engine::scaleTo(0.1, 1.0f),
                                     engine::call([this] { ToSelectPuzi(); })));
}

void GamePuzi::ToSelectPuzi() {
    switchTo(Screen::ScoreList);
}
