// The practice sheet: its card, sliders and switches, the remembered settings and the start.
#include "game/challenge/practice_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/engine.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/app/navigation.h"
#include "game/app/session.h"
#include "game/challenge/card_parts.h"
#include "game/challenge/run_session.h"
#include "game/challenge/tap_timing.h"

namespace {

const engine::Color kInk{40, 60, 120, 255};

// A pale button with a caption on it; the caption is returned so that it can show a state.
std::shared_ptr<engine::Label> addSwitch(engine::Node& parent, const char* name, float x, float y,
                                         std::function<void()> onClick) {
    auto button = engine::Button::create("lan.png", "lan.png");
    // Without a button the caption is still made, so show() can write to the returned label
    // unconditionally.
    if (!button) return addLabel(parent, "", 22, x, y, kInk);
    button->setName(name);
    button->setScale(2.0f, 1.1f);
    button->setPosition(x, y);
    button->setClickHandler([onClick = std::move(onClick)](engine::Button&) { onClick(); });
    parent.addChild(button);
    // Added to the parent and not to the button, so the button's uneven 2.0 by 1.1 scale does not
    // stretch the text.
    return addLabel(parent, "", 22, x, y, kInk);
}

std::shared_ptr<engine::Slider> addSlider(engine::Node& parent, const char* name, float x, float y,
                                          std::function<void(int)> onChange) {
    auto slider =
        engine::Slider::create("scrollbar.png", "scrollbar.png", "sliderPoint.png", "sliderPoint.png");
    slider->setName(name);
    slider->setScale(0.5f);
    slider->setPosition(x, y);
    slider->setPercentChangedHandler(
        [onChange = std::move(onChange)](engine::Slider&, int p) { onChange(p); });
    parent.addChild(slider);
    return slider;
}

std::string onOff(const char* what, bool on) {
    return std::string(what) + (on ? "：开" : "：关");
}

std::string barText(int bar) {
    return "第 " + std::to_string(bar) + " 小节";
}

std::string offsetText(int ms) {
    char text[48];
    // "%+d" writes the sign for zero and positive values too, as in "+0 ms". The longest int needs
    // 27 bytes in UTF-8 plus the terminator, so the buffer holds any offset.
    std::snprintf(text, sizeof text, "输入校准 %+d ms", ms);
    return text;
}

}  // namespace

std::shared_ptr<PracticeSheet> PracticeSheet::create(const std::string& name, const std::string& path,
                                                     int32_t barCount) {
    auto sheet = std::make_shared<PracticeSheet>();
    sheet->name_ = name;
    sheet->path_ = path;
    // Set before the settings are read and the sheet is built, since both depend on it; at least 1
    // also keeps the bar arithmetic in build() and show() valid.
    sheet->barCount_ = std::max<int32_t>(barCount, 1);
    // The stored text may be absent or hold values outside this song's range, so it is clamped
    // before any control shows it.
    sheet->settings_ = practice_rules::clamped(
        practice_rules::parseSettings(engine::Engine::get().store().get(storeKey(name))), sheet->barCount_);
    sheet->build();
    return sheet;
}

// Creates the controls, then fills them through show(). Each slider or switch handler follows one
// pattern: change settings_, restore its rules, call show() to redraw every control from it.
void PracticeSheet::build() {
    setName(kName);
    buildCard(*this, "练习 · " + name_, 28, kClose);

    // Each bar slider's value is its place along the song; the bar it names sits beside it.
    const auto barOf = [this](int percent) {
        // Spreads 0 ... 100 over the bars, rounding to the nearest: with 9 bars, 50 gives bar 5
        // and 30 gives 1 + round(2.4) = bar 3. A song of one bar gives 1 throughout.
        return 1 + static_cast<int>(std::lround(percent / 100.0 * (barCount_ - 1)));
    };
    addLabel(*this, "速度", 24, 300, 490);
    speed_ = addSlider(*this, kSpeed, 680, 490, [this](int percent) {
        // Snaps to tens, then to the allowed range: 73 becomes 70 and 20 becomes 50. show() then
        // moves the knob to the value kept.
        settings_.speed = std::clamp(static_cast<int>(std::lround(percent / 10.0)) * 10,
                                     practice_rules::kMinSpeed, practice_rules::kMaxSpeed);
        show();
    });
    speedText_ = addLabel(*this, "", 24, 980, 490);
    addLabel(*this, "从", 24, 300, 420);
    from_ = addSlider(*this, kFrom, 680, 420, [this, barOf](int percent) {
        settings_.fromBar = barOf(percent);
        // The end bar is pushed along when the start passes it: from 6 with to 4 makes both 6. A
        // toBar of 0 already means the last bar and stays.
        if (settings_.toBar != 0 && settings_.toBar < settings_.fromBar) settings_.toBar = settings_.fromBar;
        settings_ = practice_rules::clamped(settings_, barCount_);
        show();
    });
    fromText_ = addLabel(*this, "", 24, 980, 420);
    addLabel(*this, "到", 24, 300, 350);
    to_ = addSlider(*this, kTo, 680, 350, [this, barOf](int percent) {
        const int bar = barOf(percent);
        settings_.toBar = bar;
        // Has to come before clamped(), which would lift toBar back up to fromBar. Dragging the
        // end to bar 3 with the start at 6 therefore moves the start to 3 as well.
        if (bar < settings_.fromBar) settings_.fromBar = bar;
        // With the knob at the far right toBar equals the last bar and is stored as 0, which
        // show() turns back into the bar's number.
        settings_ = practice_rules::clamped(settings_, barCount_);
        show();
    });
    toText_ = addLabel(*this, "", 24, 980, 350);

    waitText_ = addSwitch(*this, kWait, 400, 275, [this] {
        settings_.wait = !settings_.wait;
        show();
    });
    loopText_ = addSwitch(*this, kLoop, 640, 275, [this] {
        settings_.loop = !settings_.loop;
        // Switching the loop off takes the speed-up with it, because a speed-up without a loop is
        // not a valid setting.
        settings_.ramp = settings_.ramp && settings_.loop;
        show();
    });
    rampText_ = addSwitch(*this, kRamp, 880, 275, [this] {
        // Speeding up is a loop's: it turns the loop on with it.
        settings_.ramp = !settings_.ramp;
        // Switching the speed-up off again leaves the loop as it is.
        settings_.loop = settings_.loop || settings_.ramp;
        show();
    });

    offsetText_ = addLabel(*this, "", 22, 380, 190);
    if (auto reset = engine::Button::create("lan.png", "lan.png")) {
        reset->setName(kOffsetReset);
        reset->setScale(1.1f);
        reset->setPosition(560, 190);
        reset->setClickHandler([this](engine::Button&) {
            engine::KeyValueStore& store = engine::Engine::get().store();
            // The offset is not part of settings_. It goes to the store at once, whether or not a
            // run is started, and show() reads it back from there.
            store.set(tap_timing::kInputOffsetKey, "0");
            store.flush();
            show();
        });
        addChild(reset);
        offsetReset_ = reset;
        auto caption = addLabel(*this, "重置", 20, 560, 190, kInk);
        caption->setName("practice-offset-reset-caption");
    }
    if (auto start = engine::Button::create("start.png", "start1.png")) {
        start->setName(kStart);
        start->setScale(1.8f);
        start->setPosition(880, 190);
        // Needs this->, as the button variable of the same name hides the method here.
        start->setClickHandler([this](engine::Button&) { this->start(); });
        addChild(start);
    }
    // Last, because it writes to the sliders and labels created above.
    show();
}

void PracticeSheet::show() {
    const auto percentOf = [this](int bar) {
        // The inverse of barOf in build(), with a guard against dividing by zero for a song of one
        // bar. Rounding to whole percents can be undone in short songs: of 4 bars, bar 2 gives 33,
        // and 33 gives 1 + round(0.99) = 2.
        return barCount_ <= 1 ? 0 : static_cast<int>(std::lround((bar - 1) * 100.0 / (barCount_ - 1)));
    };
    const int last = settings_.toBar == 0 ? barCount_ : settings_.toBar;
    // The knob's percent is the speed itself, so it rests between 50 and 100.
    speed_->setPercent(settings_.speed);
    speedText_->setText(std::to_string(settings_.speed) + "%");
    from_->setPercent(percentOf(settings_.fromBar));
    fromText_->setText(barText(settings_.fromBar));
    to_->setPercent(percentOf(last));
    toText_->setText(barText(last));
    waitText_->setText(onOff("等待", settings_.wait));
    loopText_->setText(onOff("循环", settings_.loop));
    rampText_->setText(onOff("加速", settings_.ramp));
    // Read afresh on each call, since the reset button changes only the store.
    const int offset =
        tap_timing::parseOffsetMs(engine::Engine::get().store().get(tap_timing::kInputOffsetKey));
    offsetText_->setText(offsetText(offset));
}

void PracticeSheet::start() {
    engine::KeyValueStore& store = engine::Engine::get().store();
    // Slider and switch changes live only in settings_ until this point, where they are saved
    // under the song's own key.
    store.set(storeKey(name_), practice_rules::settingsText(settings_));
    store.flush();
    // The song and the settings are handed over through these variables, so they are set before
    // the switch to the play screen.
    lujing = path_;
    gequmingzi = name_;
    playChoice = {true, settings_};
    switchTo(Screen::Play);
}
