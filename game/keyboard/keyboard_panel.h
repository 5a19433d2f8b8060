// The playable 85-key keyboard panel, built into a scene from one row of parameters: a strip of
// keys, labels and octave markers that moves sideways, a navigation bar with four arrow buttons,
// an optional slider and a glide mark. The panel is not an object of its own: the scene keeps the
// parts it needs and answers every key and arrow touch itself, with the reactions below.
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/touch.h"
#include "engine/ui/slider.h"
#include "game/app/key_notes.h"
#include "game/keyboard/keyboard_arithmetic.h"

namespace engine {
class Button;
class Node;
class Picture;
}  // namespace engine

// Every number that differs between the game's keyboard panels.
struct KeyboardPanelParams {
    float keyBaseline;  // y0 of the keys in strip coordinates
    int whiteKeyTag;    // tag of white key 0; white key i is whiteKeyTag + i
    int blackKeyTag;    // the black key at white index i is blackKeyTag + i
    int glideMarkTag;
    float navigationRise;          // the navigation bar sits at (w / 2, h / 4 + navigationRise)
    std::array<int, 4> arrowTags;  // in Arrow order: page back, step back, step forward, page forward
    int arrowDepth;                // depth of the arrow buttons in the scene
    bool hasSlider;
    const char* labelFont;
    float startX;  // the strip's x when the scene is built
};

// The free-play screen's two keyboards and the score viewer's keyboard. The viewer's strip starts
// where its slider's 50 % puts it (50 x -51.2).
inline constexpr KeyboardPanelParams kFreePlayLowerKeyboard{
    .keyBaseline = 0,
    .whiteKeyTag = 10001,
    .blackKeyTag = 1000000,
    .glideMarkTag = 40000,
    .navigationRise = 90,
    .arrowTags = {20001, 20002, 20003, 20004},
    .arrowDepth = 1,
    .hasSlider = true,
    .labelFont = "Marker Felt.ttf",
    .startX = -2304,
};
inline constexpr KeyboardPanelParams kFreePlayUpperKeyboard{
    .keyBaseline = 310,
    .whiteKeyTag = 20001,
    .blackKeyTag = 2000000,
    .glideMarkTag = 40001,
    .navigationRise = 400,
    .arrowTags = {30001, 30002, 30003, 30004},
    .arrowDepth = 18,
    .hasSlider = false,
    .labelFont = "Marker Felt.ttf",
    .startX = -3584,
};
inline constexpr KeyboardPanelParams kScoreViewerKeyboard{
    .keyBaseline = 0,
    .whiteKeyTag = 10001,
    .blackKeyTag = 1000000,
    .glideMarkTag = 30000,
    .navigationRise = 90,
    .arrowTags = {20001, 20002, 20003, 20004},
    .arrowDepth = 1,
    .hasSlider = true,
    .labelFont = "fonts/Marker Felt.ttf",
    .startX = -2560,
};

// The slider's percentage when a scene is built.
inline constexpr int kSliderStartPercent = 50;

// What a touched keyboard widget is, as the scene knows it from building it.
enum class KeyboardPart { WhiteKey, BlackKey, Arrow };
struct KeyboardWidget {
    KeyboardPart part;
    int index;  // white index i for a white key or the black key at i; int(Arrow) for an arrow
};

// Receives every touch phase of the panel's keys and arrow buttons.
using KeyboardTouchHandler = std::function<void(engine::Button& widget, engine::TouchPhase phase,
                                                const engine::Touch& touch, KeyboardWidget role)>;

// --- building, one step at a time, in the order the scene chooses ---------------------------------
// `win` is the window size the scene recorded. Each step adds its part to `scene` at depth 1 (the
// arrows at the row's arrowDepth). A missing picture leaves an empty part in place.
std::shared_ptr<engine::Picture> addNavigationBar(engine::Node& scene, const KeyboardPanelParams& params,
                                                  engine::Size win);
// Only for a row with a slider; centred on the navigation bar.
std::shared_ptr<engine::Slider> addOctaveSlider(engine::Node& scene, const KeyboardPanelParams& params,
                                                engine::Size win, engine::PercentChangedHandler changed);
std::shared_ptr<engine::Picture> addStrip(engine::Node& scene);
std::array<std::shared_ptr<engine::Button>, 4> addArrows(engine::Node& scene,
                                                         const KeyboardPanelParams& params, engine::Size win,
                                                         const KeyboardTouchHandler& handler);
// The 50 white keys, 35 black keys, 50 labels and 49 markers, key by key.
void fillStrip(engine::Node& strip, const KeyboardPanelParams& params, const KeyboardTouchHandler& handler);
// Hidden until a glide shows it.
std::shared_ptr<engine::Picture> addGlideMark(engine::Node& strip, const KeyboardPanelParams& params);

// A whole panel in one call (navigation bar, slider, strip at its start, arrows, keys, glide mark),
// for a scene that shows a single keyboard.
struct KeyboardPanel {
    std::shared_ptr<engine::Picture> navigationBar;
    std::shared_ptr<engine::Slider> slider;  // null on a row without one
    std::shared_ptr<engine::Picture> strip;
    std::array<std::shared_ptr<engine::Button>, 4> arrows;
    std::shared_ptr<engine::Picture> glideMark;
};
KeyboardPanel buildKeyboardPanel(engine::Node& scene, const KeyboardPanelParams& params, engine::Size win,
                                 const KeyboardTouchHandler& handler,
                                 engine::PercentChangedHandler sliderMoved);

// --- reactions -------------------------------------------------------------------------------
// A finger came down on a key or arrow: logs "TOUCH_EVENT_BEGAN"; a key plays its sample, held by
// the finger in `notes`.
void keyboardTouchBegan(const engine::Button& widget, KeyboardWidget role, KeyNotes& notes, int finger);
// The piano sample of a key ("1111/" + its note name + ".mp3").
std::string keySample(const engine::Button& key);
// A finger on a white key moved: plays the next glided key of `strip` when one is due (the finger
// lets go of the key it held), shows `glideMark` on it and counts the step in `glideStep`. A step
// beyond C1 or C8 plays nothing and shows nothing but still counts. Returns the glided key (null
// when none was played).
engine::Button* glideKey(engine::Node& strip, engine::Node& glideMark, const KeyboardPanelParams& params,
                         KeyboardWidget role, const engine::Touch& touch, int& glideStep, KeyNotes& notes);
// An arrow was released over itself: moves the strip and (when there is one) sets the slider.
void moveByArrow(Arrow arrow, engine::Node& strip, engine::Slider* slider);
// The player moved the slider: the strip follows it.
void followSlider(engine::Node& strip, int percent);
