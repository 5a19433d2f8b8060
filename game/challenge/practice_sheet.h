// The practice sheet of one song, laid over the song list: speed (50 to 100 %), wait mode, the bars
// from A to B with loop and speed-up, the player's input offset with a reset, and start. It
// remembers its settings per song in the key-value store. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/picture.h"
#include "game/challenge/practice_rules.h"

namespace engine {
class Label;
class Slider;
}  // namespace engine

class PracticeSheet : public engine::Picture {
public:
    // The sheet of the song `name` (score file `path`, `barCount` bars), filled with the settings
    // last started for it. Its close button takes it off its parent.
    static std::shared_ptr<PracticeSheet> create(const std::string& name, const std::string& path,
                                                 int32_t barCount);

    const practice_rules::Settings& settings() const { return settings_; }
    // Start: remembers the settings for the song, hands them to the play scene and switches to it.
    void start();
    // Names of the widgets, for the tree dump, computer keys and tests.
    static constexpr const char* kName = "practice-sheet";
    static constexpr const char* kSpeed = "practice-speed";
    static constexpr const char* kWait = "practice-wait";
    static constexpr const char* kFrom = "practice-from";
    static constexpr const char* kTo = "practice-to";
    static constexpr const char* kLoop = "practice-loop";
    static constexpr const char* kRamp = "practice-ramp";
    static constexpr const char* kStart = "practice-start";
    static constexpr const char* kClose = "practice-close";
    static constexpr const char* kOffsetReset = "practice-offset-reset";

    // The store key of a song's last practice settings. Song names never hold a "-", so it cannot
    // meet a song's result.
    static std::string storeKey(const std::string& song) { return "practice-" + song; }

private:
    void build();
    // Brings every widget in line with settings_.
    void show();

    std::string name_, path_;
    int32_t barCount_ = 0;
    practice_rules::Settings settings_;
    std::shared_ptr<engine::Slider> speed_, from_, to_;
    std::shared_ptr<engine::Label> speedText_, fromText_, toText_, waitText_, loopText_, rampText_,
        offsetText_;
    std::shared_ptr<engine::Node> offsetReset_;
};
