// The play scene's running display: layout, the count-in's pictures, the progress clock, the score
// and combo texts, the miss marks and the key flashes (see play_hud.h).
#include "game/challenge/play_hud.h"

#include <algorithm>
#include <string>

#include "engine/core/actions.h"
#include "engine/engine.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/session.h"
#include "game/challenge/play_rules.h"
#include "game/challenge/run_result.h"

namespace {

constexpr const char* kNumberFont = "fonts/Marker Felt.ttf";
constexpr engine::Color kScoreYellow{255, 210, 63, 255};
constexpr engine::Color kCaptionLilac{220, 210, 255, 255};

// The top bar's free middle, between the logo and the pause and back buttons.
constexpr float kBarLeft = 410.0f;
constexpr float kBarWidth = 420.0f;  // the progress pictures' width
constexpr float kProgressY = 668.0f;
constexpr float kNameY = 697.0f;
constexpr float kScoreX = 910.0f, kScoreY = 685.0f;
// The combo sits above the judgement picture, the count-in where it pops up.
constexpr float kComboY = 602.0f, kComboCaptionY = 552.0f;
constexpr float kCountInY = 440.0f;
// The miss mark: in its lane, just above the hit bar.
constexpr float kMissMarkY = 300.0f;

constexpr int kBarDepth = 2;  // over the top bar, beside the back button
constexpr int kComboDepth = 203;
constexpr int kCountInDepth = 205;
constexpr int kMissMarkDepth = play_rules::kNoteDepth + 1;

std::shared_ptr<engine::Label> label(engine::Node& screen, const std::string& text, const std::string& font,
                                     float size, engine::Vec2 at, engine::Vec2 anchor, engine::Color colour,
                                     int depth) {
    auto made = engine::Label::create(text, font, size);
    made->setAnchorPoint(anchor);
    made->setPosition(at);
    made->setTextColor(colour);
    screen.addChild(made, depth);
    return made;
}

std::shared_ptr<engine::Picture> picture(engine::Node& screen, const std::string& file, engine::Vec2 at,
                                         int depth) {
    auto made = engine::Picture::create(file);
    made->setPosition(at);
    screen.addChild(made, depth);
    return made;
}

// The count-in: "准备" on the count-in's first click, then 3, 2, 1 on the next three, each popping
// in and shown for a second, and "开始" for half a second as the first bar starts.
engine::ActionPtr countInSteps(engine::Picture& shown) {
    std::vector<engine::ActionPtr> steps;
    const char* const words[] = {"count_ready.png", "count_3.png", "count_2.png", "count_1.png",
                                 "count_go.png"};
    for (const char* file : words) {
        const std::string name = file;
        const bool last = name == "count_go.png";
        steps.push_back(engine::call([&shown, name] {
            shown.setPicture(engine::Engine::get().textures().get(name));
            shown.setScale(1.4f);
        }));
        steps.push_back(engine::scaleTo(0.2, 1.0f));
        steps.push_back(engine::delay(last ? 0.3 : 0.8));
    }
    steps.push_back(engine::hide());
    return engine::sequence(std::move(steps));
}

}  // namespace

void PlayHud::build(engine::Node& screen, const std::string& songName, int barCount, double barSeconds) {
    screen_ = &screen;
    // Decoded now, so that the first mark, flash or count-in step costs the run no file read.
    for (const char* file : {"count_3.png", "count_2.png", "count_1.png", "count_go.png", "miss_mark.png",
                             "key_flash.png", "key_flash_black.png"})
        engine::Engine::get().textures().get(file);
    barCount_ = std::max(barCount, 0);
    // The engine runs a bar clock of no interval one bar a frame; the bar is then only a jump.
    barSeconds_ = std::max(barSeconds, 1e-3);

    label(screen, songName, "", 22, {kBarLeft, kNameY}, {0, 0.5f}, engine::Color{255, 255, 255, 255},
          kBarDepth)
        ->setName(kSongName);
    auto track = picture(screen, "progress_track.png", {kBarLeft, kProgressY}, kBarDepth);
    track->setAnchorPoint({0, 0.5f});
    fill_ = picture(screen, "progress_fill.png", {kBarLeft, kProgressY}, kBarDepth);
    fill_->setAnchorPoint({0, 0.5f});
    fill_->setScale(0.0f, 1.0f);
    fill_->setName(kProgress);
    head_ = picture(screen, "progress_head.png", {kBarLeft, kProgressY}, kBarDepth);
    // A timer of the screen's subtree, so it stands while the run is paused.
    fill_->schedule([this](double) { showProgress(); }, 0.0);

    label(screen, "得分", "", 22, {kScoreX - 10, kScoreY}, {1, 0.5f}, kCaptionLilac, kBarDepth);
    score_ = label(screen, "0", kNumberFont, 36, {kScoreX, kScoreY + 2}, {0, 0.5f}, kScoreYellow, kBarDepth);
    score_->setName(kScore);

    combo_ = label(screen, "", kNumberFont, 64, {640, kComboY}, {0.5f, 0.5f}, kScoreYellow, kComboDepth);
    combo_->setName(kCombo);
    combo_->setVisible(false);
    comboCaption_ =
        label(screen, "连击", "", 26, {640, kComboCaptionY}, {0.5f, 0.5f}, kCaptionLilac, kComboDepth);
    comboCaption_->setVisible(false);

    auto countIn = picture(screen, "count_ready.png", {640, kCountInY}, kCountInDepth);
    countIn->setName(kCountIn);
    countIn->runAction(countInSteps(*countIn));
}

void PlayHud::barClockTicked() {
    ++barClockCalls_;
    lastCallAt_ = screen_->workTime();
}

void PlayHud::restartBars(double barSeconds) {
    barClockCalls_ = 0;
    barSeconds_ = barSeconds;
}

void PlayHud::showProgress() {
    // Counted in bars: each bar one, the wait for the result as many as it lasts.
    const double endBars = play_rules::kEndDelay / barSeconds_;
    const double since = screen_->workTime() - lastCallAt_;
    double bars = 0.0;
    if (barClockCalls_ > barCount_)
        bars = barCount_ + endBars * std::min(since / play_rules::kEndDelay, 1.0);
    else if (barClockCalls_ > 0)
        bars = (barClockCalls_ - 1) + std::min(since / barSeconds_, 1.0);
    progress_ = static_cast<float>(std::clamp(bars / (barCount_ + endBars), 0.0, 1.0));
    fill_->setScale(progress_, 1.0f);
    head_->setPosition(kBarLeft + kBarWidth * progress_, kProgressY);
}

void PlayHud::showScore() {
    score_->setText(std::to_string(runScore(fenperfect, fengood, fenqiangpai, mis)));
    combo_->setText(std::to_string(comboCount_));
    // A combo counts from the second hit in a row.
    const bool shown = comboCount_ >= 2;
    combo_->setVisible(shown);
    comboCaption_->setVisible(shown);
}

void PlayHud::judged(bool hit) {
    comboCount_ = hit ? comboCount_ + 1 : 0;
    showScore();
    if (hit && comboCount_ >= 2) {
        combo_->stopAllActions();
        combo_->setScale(1.35f);
        combo_->runAction(engine::scaleTo(0.15, 1.0f));
    }
}

void PlayHud::fellUntouched(engine::Vec2 where) {
    judged(false);
    auto mark = picture(*screen_, "miss_mark.png", {where.x, kMissMarkY}, kMissMarkDepth);
    mark->setName(kMissMark);
    mark->setScale(0.5f);
    mark->runAction(
        engine::sequence(engine::scaleTo(0.12, 1.15f), engine::scaleTo(0.08, 1.0f), engine::delay(0.45),
                         engine::callWithNode([](engine::Node& node) { node.removeFromParent(); })));
}

void PlayHud::pressedEmpty(const play_rules::KeyPlace& key) {
    auto flash =
        picture(*screen_, key.black ? "key_flash_black.png" : "key_flash.png", {key.x, key.y}, key.depth + 1);
    flash->setName(kKeyFlash);
    flash->setAnchorPoint({0, 0});
    flash->setScale(key.scaleX, key.scaleY);
    flash->runAction(engine::sequence(
        engine::delay(0.15), engine::callWithNode([](engine::Node& node) { node.removeFromParent(); })));
}
