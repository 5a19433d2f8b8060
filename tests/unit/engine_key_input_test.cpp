// Keys as fingers: a key press touches the widget its screen names, its release ends that touch
// there; auto-repeat does nothing; chords are several fingers; MIDI velocity sets the press gain.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/internal/key_router.h"
#include "engine/core/touch.h"
#include "engine/ui/button.h"
#include "engine_test_fakes.h"

using namespace engine;

namespace {

// A screen whose keys A, S, D touch three buttons (A's lies under S's, as a white key under a
// black one), Escape its back button, and MIDI 60 the button of A.
struct KeyScreen : Layer {
    // Keyed by key name, with "shift+" in front for a button reached only with Shift held.
    std::map<std::string, std::shared_ptr<Button>> buttons;
    std::vector<std::string> log;
    std::vector<bool> inUse;

    void add(const std::string& key, float x) {
        auto b = std::make_shared<Button>();
        b->setContentSize({100, 100});
        b->setPosition(x, 100);
        // Logs entries such as "A:began". The gain is added only to a beginning touch whose gain
        // is not 1, so presses from the computer keyboard leave plain entries. The number is read
        // from the director while the press is being handled, which is the moment a widget would
        // ask for it.
        b->setTouchHandler([this, key](Button& self, TouchPhase phase, const Touch& touch) {
            log.push_back(key + ":" + touchPhaseName(phase) +
                          (phase == TouchPhase::Began && touch.gain != 1.0f
                               ? "@" + std::to_string(self.director()->pressGain())
                               : ""));
        });
        b->setClickHandler([this, key](Button&) { log.push_back(key + ":click"); });
        addChild(b);
        buttons[key] = b;
    }
    // Returning null means that the key touches nothing. Shift changes the name looked up, so a
    // key with no shifted button does nothing while Shift is held.
    std::shared_ptr<Node> keyTarget(const KeyPress& press) override {
        auto it = buttons.find(press.shift ? "shift+" + press.key : press.key);
        return it == buttons.end() ? nullptr : it->second;
    }
    std::shared_ptr<Node> noteTarget(int note) override { return note == 60 ? buttons["A"] : nullptr; }
    void onKeyboardInUse(bool use) override { inUse.push_back(use); }
};

struct KeyInputTest : ::testing::Test {
    enginetest::Stage stage;
    // Held by the fixture as well as by the scene, so the log can still be read after a test has
    // replaced the scene.
    std::shared_ptr<KeyScreen> screen = std::make_shared<KeyScreen>();
    void SetUp() override {
        screen->add("A", 100);
        screen->add("S", 150);  // on top of A's right half
        screen->add("D", 400);
        screen->add("shift+A", 700);
        stage.scene->addChild(screen);
    }
    void frame() { stage.director.frame(0.1); }
};

// S lies over part of A, yet it must not appear in the log: the touch goes to the widget the
// screen names, not to whatever is topmost at that place.
TEST_F(KeyInputTest, APressTouchesItsWidgetEvenUnderAnotherAndTheReleaseClicksIt) {
    stage.director.keyDown("A");
    frame();
    EXPECT_TRUE(screen->buttons["A"]->isPressed());
    stage.director.keyUp("A");
    frame();
    EXPECT_FALSE(screen->buttons["A"]->isPressed());
    EXPECT_EQ(screen->log, (std::vector<std::string>{"A:began", "A:ended", "A:click"}));
}

TEST_F(KeyInputTest, AutoRepeatAndASecondDownOfAHeldKeyDoNothing) {
    stage.director.keyDown("D");
    stage.director.keyDown("D", true);
    stage.director.keyDown("D", true);
    frame();
    // Not marked as a repeat, so it is ignored only because D is already held. The second release
    // below likewise finds nothing held.
    stage.director.keyDown("D");
    stage.director.keyUp("D");
    stage.director.keyUp("D");
    frame();
    EXPECT_EQ(screen->log, (std::vector<std::string>{"D:began", "D:ended", "D:click"}));
}

TEST_F(KeyInputTest, AChordIsSeveralFingersReleasedOneByOne) {
    for (const char* key : {"A", "S", "D"}) stage.director.keyDown(key);
    frame();
    EXPECT_EQ(screen->log, (std::vector<std::string>{"A:began", "S:began", "D:began"}));
    stage.director.keyUp("S");
    frame();
    EXPECT_TRUE(screen->buttons["A"]->isPressed());
    EXPECT_TRUE(screen->buttons["D"]->isPressed());
    // Each key has a touch of its own, so ending the one of S leaves A and D pressed.
    EXPECT_FALSE(screen->buttons["S"]->isPressed());
}

TEST_F(KeyInputTest, UnmappedKeysDoNothingAndShiftSelectsTheShiftedWidget) {
    stage.director.keyDown("Q");
    stage.director.keyDown("Left Shift");
    stage.director.keyDown("A");
    stage.director.keyUp("A");
    // Shift counts only while held: the first A went to the shifted button and was released there,
    // the next goes to the plain one. Q and Left Shift itself have no button and leave no entry.
    stage.director.keyUp("Left Shift");
    stage.director.keyDown("A");
    frame();
    EXPECT_EQ(screen->log,
              (std::vector<std::string>{"shift+A:began", "shift+A:ended", "shift+A:click", "A:began"}));
}

TEST_F(KeyInputTest, AWidgetThatMovedAwayOrASceneThatStoppedEndsTheKeyQuietly) {
    stage.director.keyDown("D");
    frame();
    screen->removeChild(screen->buttons["D"].get());
    // Taken out of the map too, so the screen can no longer name the button and the map does not
    // keep it alive.
    screen->buttons.erase("D");
    stage.director.keyUp("D");
    frame();
    EXPECT_EQ(screen->log, (std::vector<std::string>{"D:began"}));  // removed: told nothing more

    stage.director.keyDown("A");
    frame();
    stage.director.replaceScene(Scene::create());
    frame();
    // The press began in the scene that is gone, so this release must add neither an end nor a
    // click to the log.
    stage.director.keyUp("A");
    stage.director.keyDown("A");  // the new scene has no keys
    frame();
    EXPECT_EQ(screen->log.back(), "A:began");
}

// The gain is the square of velocity / 127: 32 gives about 0.063 and 64 about 0.254. Values over
// 127 are held at 1.
TEST_F(KeyInputTest, MidiVelocitySetsThePressGainOnTheSquareCurve) {
    EXPECT_FLOAT_EQ(velocityGain(127), 1.0f);
    EXPECT_FLOAT_EQ(velocityGain(32), (32.0f / 127) * (32.0f / 127));
    EXPECT_FLOAT_EQ(velocityGain(0), 0.0f);
    EXPECT_FLOAT_EQ(velocityGain(200), 1.0f);

    stage.director.noteOn(60, 127);
    stage.director.noteOff(60);
    stage.director.noteOn(60, 64);
    stage.director.noteOn(60, 0);  // velocity 0 is a release
    stage.director.noteOn(61, 100);
    frame();
    // The first press has velocity 127, gain 1, and so no number. Note 61 has no widget and leaves
    // no entry.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"A:began", "A:ended", "A:click",
                                                     "A:began@" + std::to_string(velocityGain(64)), "A:ended",
                                                     "A:click"}));
    // The gain belongs to the press alone and is back at 1 afterwards, so a soft note does not
    // quieten later presses.
    EXPECT_FLOAT_EQ(stage.director.pressGain(), 1.0f);
}

TEST_F(KeyInputTest, TheScreenLearnsWhenTheComputerKeyboardComesIntoUseAndGoesOut) {
    stage.director.keyDown("Q");
    stage.director.keyUp("Q");
    stage.director.keyDown("D");
    frame();
    stage.director.touchBegan(0, {1000, 600});
    frame();
    // Several key events give a single true: the screen is told of changes, not of each key. D is
    // never released, so it is the touch that ends the use of the keyboard.
    EXPECT_EQ(screen->inUse, (std::vector<bool>{true, false}));
    EXPECT_FALSE(stage.director.keyboardInUse());
}

}  // namespace

// A host on the real clock hands input over as it arrives: the press reaches its widget before
// the next frame, and the frame after it sees nothing twice. While a scene switch waits, input
// stays queued for the frame that makes the switch.
TEST_F(KeyInputTest, InputHandedOverBetweenFramesReachesTheWidgetAtOnce) {
    frame();
    const long long frames = stage.director.frameCount();
    stage.director.keyDown("A");
    stage.director.noteOn(60, 127);  // a MIDI note on the same widget: a second finger
    stage.director.dispatchInputNow();
    EXPECT_TRUE(screen->buttons["A"]->isPressed());
    EXPECT_EQ(stage.director.frameCount(), frames);
    stage.director.keyUp("A");
    stage.director.noteOff(60);
    stage.director.dispatchInputNow();
    EXPECT_FALSE(screen->buttons["A"]->isPressed());
    frame();
    EXPECT_EQ(screen->log,
              (std::vector<std::string>{"A:began", "A:began", "A:ended", "A:click", "A:ended", "A:click"}));

    stage.director.replaceScene(Scene::create());
    stage.director.keyDown("D");
    stage.director.dispatchInputNow();
    EXPECT_FALSE(screen->buttons["D"]->isPressed());  // kept for the new scene's first frame
    frame();
    EXPECT_FALSE(screen->buttons["D"]->isPressed());
}
