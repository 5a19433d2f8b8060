// The history card: the chart of the latest runs, their dates and the best challenge score.
#include "game/challenge/song_history.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/challenge/card_parts.h"
#include "game/challenge/run_history.h"

namespace {

// "01-03": the run's day, in the player's time zone.
std::string dayOf(int64_t time) {
    // localtime_r writes into the caller's own struct and returns null when the time cannot be
    // converted; the run then gets an empty date label.
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    char text[16];
    std::strftime(text, sizeof text, "%m-%d", &local);
    return text;
}

}  // namespace

std::shared_ptr<SongHistory> SongHistory::create(const std::string& song) {
    auto card = std::make_shared<SongHistory>();
    card->setName(kName);
    engine::KeyValueStore& store = engine::Engine::get().store();
    const std::vector<RunEntry> runs = songRuns(store, song, kRuns);
    // The best score is looked up apart from the runs and is optional, so a best of 0 still shows
    // as a score.
    const std::optional<int> best = bestChallengeScore(store, song);
    buildCard(*card, song + " · 最近 " + std::to_string(runs.size()) + " 次", 26, kClose);
    addLabel(*card, best ? "挑战最佳 " + std::to_string(*best) : "还没有挑战成绩", 22, 640, 525);

    // The chart: a bar per run, oldest on the left, 100 points high for a score of 100.
    const float left = 300, bottom = 250, step = 34, width = 24, height = 200;
    // The base line spans all kRuns slots, 20 * 34 = 680 wide from x 295, however few runs there
    // are. With 24-wide bars in 34-wide slots it overhangs the outer bars by 5 on both sides.
    card->addChild(solidBox(kRuns * step, 2, left - 5, bottom - 2, 200, 200, 220));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunEntry& run = runs[i];
        const float x = left + static_cast<float>(i) * step;
        // A score of 85 gives a bar 170 high. The floor of 2 keeps a score of 0 visible.
        const float h = std::max(2.0f, height * static_cast<float>(run.score) / 100.0f);
        const bool challenge = run.mode == kChallengeMode;
        auto bar =
            solidBox(width, h, x, bottom, challenge ? 255 : 110, challenge ? 170 : 170, challenge ? 60 : 255);
        bar->setName("history-run");
        card->addChild(bar);
        addLabel(*card, std::to_string(run.score), 16, x + width / 2, bottom + h + 12);
        auto day = addLabel(*card, dayOf(run.time), 14, x + width / 2, bottom - 30);
        day->setRotation(-45);
    }
    if (runs.empty()) addLabel(*card, "还没有演奏记录", 24, 640, 350);
    // The key repeats the bar colours by hand: orange for kChallengeMode, blue for every other
    // mode. Change them together with the bars above.
    auto key = solidBox(16, 16, 330, 160, 255, 170, 60);
    card->addChild(key);
    addLabel(*card, "挑战", 18, 375, 168);
    card->addChild(solidBox(16, 16, 430, 160, 110, 170, 255));
    addLabel(*card, "练习", 18, 475, 168);

    return card;
}
