// The settings panel: a card over the menu with one row per setting (see settings_panel.h).
#include "game/menu/settings_panel.h"

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "engine/ui/slider.h"
#include "game/app/settings.h"
#include "game/challenge/tap_timing.h"

namespace {

// Rows from the top of the card, in the panel's own 1280 x 720 space (origin bottom-left).
constexpr float kCaptionX = 320, kSwitchX = 860, kSliderX = 720, kValueX = 940;
// Each value is the middle of a row, 100 apart. A caption with a hint sits 12 above the middle and
// the hint 26 below it, so the dampers row has them at 432 and 394.
constexpr float kDampersY = 420, kVolumeY = 320, kOffsetY = 220;

const engine::Color kCaptionColour{60, 60, 90, 255};
const engine::Color kHintColour{120, 120, 150, 255};

// The anchor is the middle of the left edge, so x is where the text starts and captions of
// different lengths line up. The label is returned so that the caller can name it, change its text
// later or anchor it differently.
std::shared_ptr<engine::Label> caption(engine::Picture& panel, const std::string& text, float size,
                                       engine::Color colour, float x, float y) {
    auto label = engine::Label::create(text, "", size);
    label->setTextColor(colour);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(x, y);
    panel.addChild(label);
    return label;
}

const char* switchPicture(bool on) {
    return on ? "kaiguan_kai.png" : "kaiguan_guan.png";
}

std::string percentText(int percent) {
    return std::to_string(percent) + "%";
}

// The plus flag always writes a sign: 35 gives "+35 ms", -20 gives "-20 ms" and 0 gives "+0 ms".
// The longest int needs 14 characters, well within the buffer.
std::string offsetText(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%+d ms", ms);
    return text;
}

// Reads the store on every call, so the text shown comes from what is really kept there.
int storedOffsetMs() {
    return tap_timing::parseOffsetMs(engine::Engine::get().store().get(tap_timing::kInputOffsetKey));
}

}  // namespace

// Builds the whole card from the settings as they are now and gives each control a handler that
// writes its change back. The handlers hold plain pointers to the card or its labels, which is
// enough because the controls are children of the same card.
std::shared_ptr<engine::Picture> makeSettingsPanel() {
    auto panel = engine::Picture::create("shezhimianban.png");
    // Without the card picture the panel is still made from null picture data, so callers need no
    // null check and the controls still have a parent.
    if (!panel) panel = engine::Picture::create(std::shared_ptr<engine::PictureData>());
    panel->setName(kSettingsPanelName);
    panel->setPosition(640, 360);
    // The card covers the menu: its buttons under it must not react.
    panel->setTakesTouches(true);
    // A plain pointer for the close handler: a shared one, held by a button inside the card, would
    // form a cycle and keep the card alive for good.
    engine::Picture* card = panel.get();

    if (auto close = engine::Button::create("back.png", "back.png")) {
        close->setName(kSettingsCloseName);
        close->setPosition(985, 555);
        close->setClickHandler([card](engine::Button& sender) {
            // Keep the button alive while its own click is still being delivered.
            auto keepAlive = sender.shared_from_this();
            card->removeFromParent();
        });
        // Added before any caption because MainScene::keyTarget answers the back key with the
        // card's first child.
        panel->addChild(close);
    }

    const Settings& now = settings::current();
    caption(*panel, "制音器", 34, kCaptionColour, kCaptionX, kDampersY + 12);
    caption(*panel, "松开琴键时止音，踏板按下时延音", 20, kHintColour, kCaptionX, kDampersY - 26);
    if (auto dampers = engine::Button::create(switchPicture(now.dampers), switchPicture(now.dampers))) {
        dampers->setName(kDampersSwitchName);
        dampers->setPosition(kSwitchX, kDampersY);
        dampers->setClickHandler([](engine::Button& sender) {
            // Starts from the settings in force at the click, not those read when the panel was
            // built, so a volume changed in the meantime is not undone.
            Settings changed = settings::current();
            changed.dampers = !changed.dampers;
            settings::change(changed);
            sender.setPictureFiles(switchPicture(changed.dampers), switchPicture(changed.dampers));
        });
        panel->addChild(dampers);
    }

    caption(*panel, "音量", 34, kCaptionColour, kCaptionX, kVolumeY);
    auto value = caption(*panel, percentText(now.volumePercent), 28, kCaptionColour, kValueX, kVolumeY);
    value->setName(kVolumeValueName);
    auto volume = engine::Slider::create("yinliangtiao.png", "yinliangtiao2.png", "yinliangdian.png",
                                         "yinliangdian.png");
    volume->setName(kVolumeSliderName);
    volume->setPosition(kSliderX, kVolumeY);
    // Set before the handler is attached, so showing the stored volume does not count as a change.
    volume->setPercent(now.volumePercent);
    engine::Label* shown = value.get();
    volume->setPercentChangedHandler([shown](engine::Slider&, int percent) {
        Settings changed = settings::current();
        // An unchanged percent stops here, which spares a needless save.
        if (changed.volumePercent == percent) return;
        changed.volumePercent = percent;
        settings::change(changed);
        shown->setText(percentText(percent));
    });
    panel->addChild(volume);

    // The practice mode's input offset, as the result screen's calibration stored it.
    caption(*panel, "输入校准", 34, kCaptionColour, kCaptionX, kOffsetY + 12);
    caption(*panel, "蓝牙键盘或声音慢时，在练习的结果页校准", 20, kHintColour, kCaptionX, kOffsetY - 26);
    auto offset = caption(*panel, offsetText(storedOffsetMs()), 28, kCaptionColour, kSliderX - 60, kOffsetY);
    offset->setName(kInputOffsetValueName);
    if (auto reset = engine::Button::create("lan.png", "lan.png")) {
        reset->setName(kInputOffsetResetName);
        reset->setPosition(kSwitchX, kOffsetY);
        engine::Label* shownOffset = offset.get();
        reset->setClickHandler([shownOffset](engine::Button&) {
            engine::KeyValueStore& store = engine::Engine::get().store();
            store.set(tap_timing::kInputOffsetKey, "0");
            store.flush();
            // Reads the offset back through the store and the parser, so the label shows what a
            // later reader will get.
            shownOffset->setText(offsetText(storedOffsetMs()));
        });
        panel->addChild(reset);
        auto resetCaption = caption(*panel, "重置", 20, kCaptionColour, kSwitchX, kOffsetY);
        // caption() anchors text at its left edge; this centres it on the button at (860, 220). It
        // is added after the button so that it is drawn on top.
        resetCaption->setAnchorPoint({0.5f, 0.5f});
    }
    return panel;
}
