// Free-play screen: builds its two keyboard panels in the screen's own order and answers their
// touches. The two keyboards share one glide counter, so fingers on both count together.
#include "game/keyboard/tanzoumoshi.h"

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "engine/ui/slider.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/screen_factory.h"
#include "game/keyboard/keyboard_typing.h"

// Builds a screen with two piano strips and directs touches, computer keys and MIDI notes to one
// or the other. init creates the widgets and gives each keyboard a touch callback that adds its
// own Keyboard value, so both end in the one touchEvent, which picks strip, mark and slider by
// that value. Keys and MIDI notes are answered with the node they stand for instead of being
// played here. After an arrow, the slider or Z/X has moved a strip, placeTypingLetters runs for
// it, so the letters follow the strip.
std::shared_ptr<Tanzoumoshi> Tanzoumoshi::create() {
    return createScreenLayer<Tanzoumoshi>();
}

std::shared_ptr<engine::Scene> Tanzoumoshi::createScene() {
    return createScreenScene<Tanzoumoshi>();
}

// glideStep is 0 only until init sets it to 1, the resting value that endGlides also restores.
Tanzoumoshi::Tanzoumoshi() : glideStep(0) {
    setClassName("Tanzoumoshi");
}

bool Tanzoumoshi::init() {
    winSize = engine::Engine::get().director().visibleSize();
    float w = winSize.width, h = winSize.height;

    // The top bar goes in first so that the background is drawn over it where they overlap.
    auto background = engine::Picture::create("back_ground_b.png");
    auto topBar = engine::Picture::create("start_top.png");
    if (background) background->setPosition(w / 2, h / 2 + 100);
    if (topBar) {
        // On a 1280 x 720 view the background is centred at (640, 460) and the bar at (640, 660).
        topBar->setPosition(w / 2, h / 2 + 100 + 200);
        topBar->setScale(1.6f, 1.0f);
        addChild(topBar, 0);
    }
    if (background) addChild(background, 0);

    if (auto back = engine::Button::create("back.png", "back.png")) {
        back->setPosition(1200, 680);
        back->setClickHandler([this](engine::Button&) { ToMainScene(); });
        addChild(back, 1);
        // Kept because keyTarget returns it for the back key; if no button was created it stays
        // null and the key finds no target.
        backButton = back;
    }

    // A widget's callback carries its role but not its keyboard, so each of these two lambdas
    // supplies that missing value before calling the shared handler.
    auto lowerTouches = [this](engine::Button& widget, engine::TouchPhase phase, const engine::Touch& touch,
                               KeyboardWidget role) {
        touchEvent(Keyboard::Lower, widget, phase, touch, role);
    };
    auto upperTouches = [this](engine::Button& widget, engine::TouchPhase phase, const engine::Touch& touch,
                               KeyboardWidget role) {
        touchEvent(Keyboard::Upper, widget, phase, touch, role);
    };

    addNavigationBar(*this, kFreePlayLowerKeyboard, winSize);
    octaveSlider =
        addOctaveSlider(*this, kFreePlayLowerKeyboard, winSize, [this](engine::Slider&, int percent) {
            if (lowerStrip) followSlider(*lowerStrip, percent);
            placeTypingLetters(Keyboard::Lower);
        });
    lowerStrip = addStrip(*this);
    logDebug("slider percent %d", octaveSlider->percent());
    upperStrip = addStrip(*this);
    logDebug("slider percent %d", octaveSlider->percent());

    octaveSlider->setPercent(kSliderStartPercent);
    // The start positions are set after the slider's percent, so they stand whatever move that
    // percent change may have caused.
    lowerStrip->setPosition(kFreePlayLowerKeyboard.startX, 0);
    upperStrip->setPosition(kFreePlayUpperKeyboard.startX, 0);

    addArrows(*this, kFreePlayLowerKeyboard, winSize, lowerTouches);
    addNavigationBar(*this, kFreePlayUpperKeyboard, winSize);
    addArrows(*this, kFreePlayUpperKeyboard, winSize, upperTouches);

    fillStrip(*lowerStrip, kFreePlayLowerKeyboard, lowerTouches);
    fillStrip(*upperStrip, kFreePlayUpperKeyboard, upperTouches);

    // The counter has to be at its resting value before the first Moved event hands it to
    // glideKey.
    glideStep = 1;
    lowerGlideMark = addGlideMark(*lowerStrip, kFreePlayLowerKeyboard);
    upperGlideMark = addGlideMark(*upperStrip, kFreePlayUpperKeyboard);
    return true;
}

// The enum value indexes typing: Lower is 0 and Upper is 1, so the order of the enum and of the
// array's initialisers in the header must stay the same.
int Tanzoumoshi::typingOctave(Keyboard keyboard) {
    return typing[int(keyboard)].octave(*strip(keyboard));
}

// Needs the strips that init creates. The one keyboardInUse flag is passed for either keyboard, so
// both treat their letters alike.
void Tanzoumoshi::placeTypingLetters(Keyboard keyboard) {
    typing[int(keyboard)].placeLetters(*strip(keyboard), keyboardInUse);
}

// Tries the back key first, then the octave keys, then the note keys. A null result means there is
// no node to press, either because the key is unknown or because its work is already done here.
// Shift with X, for example, moves the upper keyboard's octave by +1 and returns null.
std::shared_ptr<engine::Node> Tanzoumoshi::keyTarget(const engine::KeyPress& press) {
    if (press.key == kBackKey) return backButton;
    const Keyboard keyboard = press.shift ? Keyboard::Upper : Keyboard::Lower;
    if (press.key == "Z" || press.key == "X") {
        // Only the lower keyboard has a slider to keep in step with its strip; the upper one
        // passes null.
        typing[int(keyboard)].moveOctave(*strip(keyboard),
                                         keyboard == Keyboard::Lower ? octaveSlider.get() : nullptr,
                                         press.key == "Z" ? -1 : 1);
        placeTypingLetters(keyboard);
        return nullptr;
    }
    const int semitone = musicalTypingSemitone(press.key);
    // A negative semitone marks a key that plays no note, so it must not reach the key lookup.
    return semitone < 0 ? nullptr : typing[int(keyboard)].key(*strip(keyboard), semitone);
}

// Takes no account of Shift, unlike keyTarget, so a MIDI note cannot reach the upper keyboard.
std::shared_ptr<engine::Node> Tanzoumoshi::noteTarget(int midiNote) {
    return typing[int(Keyboard::Lower)].midiKey(*lowerStrip, midiNote);
}

// The flag is stored first because placeTypingLetters reads it.
void Tanzoumoshi::onKeyboardInUse(bool inUse) {
    keyboardInUse = inUse;
    placeTypingLetters(Keyboard::Lower);
    placeTypingLetters(Keyboard::Upper);
}

// Puts both keyboards back to rest whichever one the finger was on, since the counter belongs to
// both.
void Tanzoumoshi::endGlides() {
    glideStep = 1;
    lowerGlideMark->setVisible(false);
    upperGlideMark->setVisible(false);
}

// Follows one finger from press to release. Notes are booked in keyNotes under the finger and not
// under the widget: after a glide the widget is still the key where the touch began, while another
// key may be sounding, so release goes by finger.
void Tanzoumoshi::touchEvent(Keyboard keyboard, engine::Button& widget, engine::TouchPhase eventType,
                             const engine::Touch& touch, KeyboardWidget role) {
    bool lower = keyboard == Keyboard::Lower;
    engine::Picture& strip = lower ? *lowerStrip : *upperStrip;
    switch (eventType) {
        case engine::TouchPhase::Began:
            keyboardTouchBegan(widget, role, keyNotes, touch.finger);
            break;
        case engine::TouchPhase::Moved: {
            const KeyboardPanelParams& params = lower ? kFreePlayLowerKeyboard : kFreePlayUpperKeyboard;
            engine::Picture& mark = lower ? *lowerGlideMark : *upperGlideMark;
            engine::Button* glided = glideKey(strip, mark, params, role, touch, glideStep, keyNotes);
            // A null result means this move reached no new key. Only the upper keyboard's glides
            // are logged.
            if (glided && !lower) {
                logDebug("glide from tag %d to tag %d", widget.tag(), glided->tag());
                logDebug("glide began at %.1f, now at %.1f, mark at %.1f", touch.start.x, touch.point.x,
                         mark.position().x);
            }
            break;
        }
        case engine::TouchPhase::Ended:
            keyNotes.release(touch.finger);
            endGlides();
            // Arrows act on release, so a cancelled touch never moves the strip. For an arrow
            // widget role.index holds its Arrow value, hence the cast.
            if (role.part == KeyboardPart::Arrow) {
                moveByArrow(Arrow(role.index), strip, lower ? octaveSlider.get() : nullptr);
                placeTypingLetters(keyboard);
            }
            break;
        // Does the same cleanup as Ended, since a note left booked to this finger would otherwise
        // not be released here.
        case engine::TouchPhase::Cancelled:
            keyNotes.release(touch.finger);
            endGlides();
            logDebug("TOUCH_EVENT_CANCELED");
            break;
    }
}

void Tanzoumoshi::ToMainScene() {
    switchTo(Screen::Menu);
}
