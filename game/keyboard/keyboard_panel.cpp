// Builds keyboard panels from their parameter rows and carries out their touch reactions.
#include "game/keyboard/keyboard_panel.h"

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/notes.h"
#include "game/keyboard/keyboard_layout.h"

namespace {

// Depths among the strip's children. A marker lies over its white key, the black keys lie over
// both, and a label at 102 stays readable on top of the marker that shares its centre.
constexpr int kWhiteKeyDepth = 100;
constexpr int kMarkerDepth = 101;
constexpr int kBlackKeyDepth = 102;
constexpr int kLabelDepth = 102;
constexpr float kLabelSize = 40;

struct ArrowLook {
    const char* normal;
    const char* pressed;
    float offset;  // from the navigation bar's centre
};
// Rows follow the order of Arrow, because addArrows uses one number to pick the look, the tag and
// the reported role. Reordering them would show one arrow's picture on a button that acts as
// another.
constexpr ArrowLook kArrowLooks[4] = {{"left_arrow_up.png", "left_arrow.png", -490},
                                      {"r_arrow_up.png", "r_arrow_down.png", -400},
                                      {"f_arrow_up.png", "f_arrow_down.png", 400},
                                      {"ff_arrow_up.png", "ff_arrow_down.png", 490}};

// A picture node even when the file is missing, so the part it stands for still exists.
std::shared_ptr<engine::Picture> pictureOrEmpty(const std::string& file) {
    if (auto picture = engine::Picture::create(file)) return picture;
    return engine::Picture::create(std::shared_ptr<engine::PictureData>());
}

std::shared_ptr<engine::Button> buttonOrEmpty(const std::string& normal, const std::string& pressed) {
    if (auto button = engine::Button::create(normal, pressed)) return button;
    return std::make_shared<engine::Button>();
}

// The bar, slider and arrows all take their place from here, so changing navigationRise moves the
// whole row. In a 1280 x 720 window a rise of 90 gives (640, 270).
engine::Vec2 navigationCentre(const KeyboardPanelParams& params, engine::Size win) {
    return {win.width / 2, win.height / 4 + params.navigationRise};
}

// Handler and role are copied into the button's closure, so the caller's handler object need not
// outlive the build. What the handler captured must still live as long as the buttons can be
// touched.
void bindTouches(engine::Button& button, const KeyboardTouchHandler& handler, KeyboardWidget role) {
    button.setTouchHandler(
        [handler, role](engine::Button& widget, engine::TouchPhase phase, const engine::Touch& touch) {
            handler(widget, phase, touch, role);
        });
}

}  // namespace

std::shared_ptr<engine::Picture> addNavigationBar(engine::Node& scene, const KeyboardPanelParams& params,
                                                  engine::Size win) {
    auto bar = pictureOrEmpty("navigator_bg.png");
    bar->setScale(1.5f, 1.0f);
    bar->setPosition(navigationCentre(params, win));
    scene.addChild(bar, 1);
    return bar;
}

std::shared_ptr<engine::Slider> addOctaveSlider(engine::Node& scene, const KeyboardPanelParams& params,
                                                engine::Size win, engine::PercentChangedHandler changed) {
    auto slider =
        engine::Slider::create("scrollbar.png", "scrollbar.png", "sliderPoint.png", "sliderPoint.png");
    if (!slider) slider = std::make_shared<engine::Slider>();
    slider->setScale(0.8f, 0.5f);
    slider->setPosition(navigationCentre(params, win));
    slider->setPercentChangedHandler(std::move(changed));
    scene.addChild(slider, 1);
    return slider;
}

// The strip gets no x here; whoever adds it must place it, as buildKeyboardPanel does with startX.
std::shared_ptr<engine::Picture> addStrip(engine::Node& scene) {
    auto strip = pictureOrEmpty("qintiao.png");
    scene.addChild(strip, 1);
    return strip;
}

std::array<std::shared_ptr<engine::Button>, 4> addArrows(engine::Node& scene,
                                                         const KeyboardPanelParams& params, engine::Size win,
                                                         const KeyboardTouchHandler& handler) {
    std::array<std::shared_ptr<engine::Button>, 4> arrows;
    engine::Vec2 centre = navigationCentre(params, win);
    for (int a = 0; a < 4; ++a) {
        const ArrowLook& look = kArrowLooks[a];
        auto arrow = buttonOrEmpty(look.normal, look.pressed);
        arrow->setPosition(centre.x + look.offset, centre.y);
        // The arrows belong to the scene, not the strip, so they stay put while the keys scroll.
        arrow->setTag(params.arrowTags[a]);
        scene.addChild(arrow, params.arrowDepth);
        bindTouches(*arrow, handler, {KeyboardPart::Arrow, a});
        arrows[a] = arrow;
    }
    return arrows;
}

void fillStrip(engine::Node& strip, const KeyboardPanelParams& params, const KeyboardTouchHandler& handler) {
    float y0 = params.keyBaseline;
    for (int i = 0; i < kWhiteKeys; ++i) {
        auto white = buttonOrEmpty("white_up.png", "white_down.png");
        white->setPosition(whiteKeyPosition(i, y0));
        // With the anchor at the lower-left corner, a key's position is its corner, which
        // addGlideMark relies on.
        white->setAnchorPoint({0, 0});
        white->setScale(2.2f, 1.0f);
        strip.addChild(white, kWhiteKeyDepth);
        white->setTag(params.whiteKeyTag + i);
        bindTouches(*white, handler, {KeyboardPart::WhiteKey, i});

        if (hasBlackKey(i)) {
            auto black = buttonOrEmpty("black_up.png", "black_down.png");
            black->setPosition(blackKeyPosition(i, y0));
            black->setAnchorPoint({0, 0});
            black->setScale(1.1f, 0.3f);
            // Its picture has clear margins; a finger there means the white key beside it.
            black->setTouchAreaToOpaquePart();
            strip.addChild(black, kBlackKeyDepth);
            // The tag counts white indexes, not black keys, so numbers are skipped where no black
            // key stands. At i = 8 the white key is "d2" with tag whiteKeyTag + 8, and the black
            // key is "c2m" with tag blackKeyTag + 8.
            black->setTag(params.blackKeyTag + i);
            bindTouches(*black, handler, {KeyboardPart::BlackKey, i});
            black->setName(blackKeyNote(i));
        }

        auto label = engine::Label::create(whiteKeyLabel(i), params.labelFont, kLabelSize);
        label->setTextColor(engine::Color{0, 0, 0, 255});
        label->setPosition(labelPosition(i, y0));
        strip.addChild(label, kLabelDepth);
        // The name is more than a label: keySample turns it into the sample path, so a key without
        // it would have no sound of its own.
        white->setName(whiteKeyNote(i));

        std::string marker = markerPicture(i);
        if (!marker.empty()) {
            auto mark = pictureOrEmpty(marker);
            mark->setPosition(labelPosition(i, y0));
            strip.addChild(mark, kMarkerDepth);
        }
    }
}

// Uses the white keys' pressed picture with their anchor and scale, so giving it a key's position
// covers that key exactly. As a child of the strip it scrolls along.
std::shared_ptr<engine::Picture> addGlideMark(engine::Node& strip, const KeyboardPanelParams& params) {
    auto mark = pictureOrEmpty("white_down.png");
    mark->setTag(params.glideMarkTag);
    strip.addChild(mark, kMarkerDepth);
    mark->setAnchorPoint({0, 0});
    mark->setScale(2.2f, 1.0f);
    mark->setVisible(false);
    return mark;
}

KeyboardPanel buildKeyboardPanel(engine::Node& scene, const KeyboardPanelParams& params, engine::Size win,
                                 const KeyboardTouchHandler& handler,
                                 engine::PercentChangedHandler sliderMoved) {
    KeyboardPanel panel;
    panel.navigationBar = addNavigationBar(scene, params, win);
    if (params.hasSlider) panel.slider = addOctaveSlider(scene, params, win, std::move(sliderMoved));
    panel.strip = addStrip(scene);
    if (panel.slider) {
        logDebug("slider percent %d", panel.slider->percent());
        panel.slider->setPercent(kSliderStartPercent);
    }
    // startX decides the opening view, whatever the slider shows: the lower free-play strip opens
    // at -2304 although 50 % stands for -2560.
    panel.strip->setPosition(params.startX, 0);
    panel.arrows = addArrows(scene, params, win, handler);
    fillStrip(*panel.strip, params, handler);
    panel.glideMark = addGlideMark(*panel.strip, params);
    return panel;
}

std::string keySample(const engine::Button& key) {
    return notePath(key.name());
}

void keyboardTouchBegan(const engine::Button& widget, KeyboardWidget role, KeyNotes& notes, int finger) {
    logDebug("TOUCH_EVENT_BEGAN");
    // Arrows make no sound and do nothing yet; they act on release, through moveByArrow.
    if (role.part != KeyboardPart::Arrow) notes.press(finger, keySample(widget));
}

// At most one step is taken per call. From key 10 with the counter at 1, moving 129 right plays
// key 11 and raises the counter to 2; key 12 then needs more than 256. A jump of 300 plays only 11
// now and 12 on the next move. The caller keeps glideStep between calls and must restart it for a
// new touch.
engine::Button* glideKey(engine::Node& strip, engine::Node& glideMark, const KeyboardPanelParams& params,
                         KeyboardWidget role, const engine::Touch& touch, int& glideStep, KeyNotes& notes) {
    if (role.part != KeyboardPart::WhiteKey) return nullptr;
    std::optional<int> target = glideTarget(touch.start.x, touch.point.x, glideStep, role.index);
    if (!target) return nullptr;
    // One counter serves both directions. From key 49 at step 1, 129 right aims at 50 and plays
    // nothing, yet a glide left must then pass 256 and plays 47.
    ++glideStep;
    // Beyond C1 or C8 there is no key: the step counts, but nothing sounds or shows.
    if (*target < 0 || *target >= kWhiteKeys) return nullptr;
    // Found by tag, so params must be the row this strip was filled with.
    auto key = strip.childByTagAs<engine::Button>(params.whiteKeyTag + *target);
    if (!key) return nullptr;
    glideMark.setPosition(key->position());
    glideMark.setVisible(true);
    notes.press(touch.finger, keySample(*key));
    // A plain pointer is enough because the strip owns the key; it is valid only while the key
    // stays there.
    return key.get();
}

// Without a slider the percentage is a dummy 0 and the result's is ignored. Page forward from
// -2304 gives -3584, then -4864, then -5120, since -6144 is snapped back.
void moveByArrow(Arrow arrow, engine::Node& strip, engine::Slider* slider) {
    StripState before{strip.position().x, slider ? slider->percent() : 0};
    StripState after = arrowMove(arrow, before, slider != nullptr);
    strip.setPosition(after.x, 0);
    if (slider) slider->setPercent(after.percent);
}

void followSlider(engine::Node& strip, int percent) {
    strip.setPosition(stripXForPercent(percent), 0);
}
