// What the play scene shows a player about the run besides the notes: the song's name, a bar of
// progress from the first bar to the result, the running score and the combo, the count-in before
// the first bar, a mark where a lead note leaves the field untouched and a flash on a key pressed
// with no note to judge. Its nodes are children of the play scene, so they stand when it is paused.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace engine {
class Label;
class Picture;
}  // namespace engine

namespace play_rules {
struct KeyPlace;
}

class PlayHud {
public:
    // Names of the display's nodes in the tree dump.
    static constexpr const char* kSongName = "songName";
    static constexpr const char* kProgress = "progress";  // the fill, stretched across by the share played
    static constexpr const char* kScore = "score";
    static constexpr const char* kCombo = "combo";
    static constexpr const char* kCountIn = "countIn";
    static constexpr const char* kMissMark = "missMark";
    static constexpr const char* kKeyFlash = "keyFlash";

    // Adds the display to `screen` and starts the count-in, counted from now, for the
    // play_rules::kCountIn seconds before the first bar. The song has `barCount` bars of
    // `barSeconds` each.
    void build(engine::Node& screen, const std::string& songName, int barCount, double barSeconds);
    // Each call of the bar clock: the progress runs through each bar from its start in step with
    // the clock, and after the last bar through the wait for the result, reaching the end with it.
    void barClockTicked();
    // A practice loop starts its bars again (at `barSeconds` each now): the progress runs from the
    // start once more.
    void restartBars(double barSeconds);

    // After a tap was judged (`hit`: perfect or good) or a lead note fell untouched (at `where`,
    // its lane at the end of its fall): the score from the session counters, the combo, the mark.
    void judged(bool hit);
    void fellUntouched(engine::Vec2 where);
    // A key pressed with no note of its own falling flashes for a moment.
    void pressedEmpty(const play_rules::KeyPlace& key);

    // For tests: the share of the song the bar shows, 0 ... 1.
    float progressForTest() const { return progress_; }

private:
    void showScore();
    void showProgress();

    engine::Node* screen_ = nullptr;
    std::shared_ptr<engine::Picture> fill_, head_;
    std::shared_ptr<engine::Label> score_, combo_, comboCaption_;
    int barCount_ = 0;
    double barSeconds_ = 0.0;
    int barClockCalls_ = 0;
    double lastCallAt_ = 0.0;  // the screen's clock at the bar clock's last call
    float progress_ = 0.0f;
    int comboCount_ = 0;
};
