// The result screen: layout, the stored score and the unlock of the next song.
#include "game/challenge/ti_shi.h"

#include <ctime>
#include <string>

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/store/files.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/navigation.h"
#include "game/app/screen_factory.h"
#include "game/app/session.h"
#include "game/challenge/my_songs.h"
#include "game/challenge/run_figures_view.h"
#include "game/challenge/run_history.h"
#include "game/challenge/run_result.h"
#include "game/challenge/run_session.h"

namespace {

void addPicture(engine::Node& parent, const char* file, float x, float y, float scale = 1.0f) {
    if (auto picture = engine::Picture::create(file)) {
        picture->setPosition(x, y);
        picture->setScale(scale);
        parent.addChild(picture);
    }
}

std::shared_ptr<engine::Label> addText(engine::Node& parent, const std::string& text, float size, float x,
                                       float y) {
    auto label = engine::Label::create(text, "", size);
    label->setPosition(x, y);
    parent.addChild(label);
    return label;
}

std::shared_ptr<engine::Button> addButton(engine::Node& parent, const char* file, float x, float y) {
    auto button = engine::Button::create(file, file);
    // The button is returned even when null, so callers must check it before attaching a handler.
    if (button) {
        button->setPosition(x, y);
        parent.addChild(button);
    }
    return button;
}

// The run as the run table keeps it, from the session values and the play scene's extras.
RunEntry finishedRun(int32_t score, bool practiceRun, const tap_timing::Figures& timing) {
    RunEntry run;
    run.time = static_cast<int64_t>(std::time(nullptr));
    run.song = gequmingzi;
    run.list = leixing;
    run.mode = practiceRun ? kPracticeMode : kChallengeMode;
    run.speed = lastRun.endSpeed;
    run.wait = lastRun.settings.wait;
    run.fromBar = lastRun.settings.fromBar;
    run.toBar = lastRun.settings.toBar;
    run.loop = lastRun.settings.loop;
    run.perfect = fenperfect;
    run.good = fengood;
    run.early = fenqiangpai;
    run.miss = mis;
    run.wrong = lastRun.wrongPresses;
    run.score = score;
    run.offsetCount = timing.count;
    run.offsetMeanMs = timing.meanMs;
    run.offsetSpreadMs = timing.spreadMs;
    return run;
}

}  // namespace

std::shared_ptr<TiShi> TiShi::create() {
    return createScreenLayer<TiShi>();
}

std::shared_ptr<engine::Scene> TiShi::createScene() {
    return createScreenScene<TiShi>();
}

TiShi::TiShi() {
    setClassName("TiShi");
}

bool TiShi::init() {
    engine::Engine& eng = engine::Engine::get();
    const engine::Size size = eng.director().visibleSize();
    const float w = size.width, h = size.height;

    const int32_t score = runScore(fenperfect, fengood, fenqiangpai, mis);
    logDebug("score %d", score);
    // A practice run shows its result but neither stores it as the song's result nor unlocks.
    const bool practiceRun = lastRun.practice;
    const tap_timing::Figures timing = tap_timing::figuresOf(lastRun.offsets);
    engine::KeyValueStore& store = eng.store();
    // Read before this run's score replaces the latest result and joins the run table. A practice
    // run's score is no challenge score: it does not count towards the best.
    const int32_t counted = practiceRun ? 0 : score;
    const int32_t best =
        gequmingzi.empty() ? counted
                           : bestScore(counted, bestChallengeScore(store, gequmingzi), store.get(gequmingzi));

    addPicture(*this, "pop_background.png", w / 2, h / 2);
    addPicture(*this, "toulan.png", w / 2, h - 38);
    addPicture(*this, "nice.png", w / 2, h / 2, 0.9f);
    addPicture(*this, "pop_ge_ming.png", w / 2 - 200, h - 250);
    addText(*this, gequmingzi, 23, w / 2 - 200, h - 250);
    if (practiceRun)
        addText(*this, practiceLine(lastRun.settings, lastRun.endSpeed), 20, w / 2 - 200, h - 285);
    addText(*this, "歌曲得分:", 25, w / 2 - 320, h - 320);
    if (scoreUnreadable) {
        addText(*this, "乐谱无法读取，本次没有成绩", 25, w / 2 - 40, h - 320)->setName("score_notice");
    } else {
        addText(*this, std::to_string(score), 25, w / 2 - 200, h - 320);
        addText(*this, "最高分:", 25, w / 2 - 50, h - 320);
        addText(*this, std::to_string(best), 25, w / 2 + 80, h - 320);
    }
    addPicture(*this, "perfect.png", w / 2 - 330, h - 420);
    addText(*this, std::to_string(fenperfect), 25, w / 2 - 200, h - 420);
    addPicture(*this, "miss.png", w / 2 - 50, h - 420);
    addText(*this, std::to_string(mis), 25, w / 2 + 80, h - 420);
    // Good and early taps count in the score as well: the player sees all four counts.
    addPicture(*this, "good.png", w / 2 - 330, h - 480);
    addText(*this, std::to_string(fengood), 25, w / 2 - 200, h - 480);
    addPicture(*this, "early.png", w / 2 - 50, h - 480);
    addText(*this, std::to_string(fenqiangpai), 25, w / 2 + 80, h - 480);

    auto rating = engine::Picture::create("c.png");
    if (!rating) rating = engine::Picture::create(std::shared_ptr<engine::PictureData>());
    rating->setPosition(w / 2 + 250, h - 350);
    addChild(rating);

    // The unlock below points the session at the next song; the replay button plays this one again.
    if (auto replay = addButton(*this, "restart.png", w / 2 - 300, h - 550)) {
        replay->setClickHandler([played = lujing, name = gequmingzi](engine::Button&) {
            lujing = played;
            gequmingzi = name;
            switchTo(Screen::Play);
        });
    }
    auto next = addButton(*this, "xuanyao.png", w / 2, h - 550);
    if (next) next->setVisible(false);
    if (auto list = addButton(*this, "rexuan.png", w / 2 + 300, h - 550))
        list->setClickHandler([](engine::Button&) { switchTo(Screen::SongList); });

    rating->setFile(ratingPicture(score));
    addTimingFigures(*this, timing, w / 2 - 160, h - 394);

    // A run whose score could not be read played nothing: it neither replaces the stored result
    // nor unlocks anything.
    if (scoreUnreadable) return true;
    bool saved = true;
    // A run with no song name (no song was chosen) has nothing to be stored under. The run goes to
    // the run table in the same flush as the song's result.
    if (!gequmingzi.empty()) {
        if (!practiceRun) store.set(gequmingzi, std::to_string(score));
        addRun(store, finishedRun(score, practiceRun, timing));
        saved = store.flush();
    }

    if (score >= kUnlockScore && !practiceRun) {
        const std::optional<SongLine> following =
            nextSongAfter(songListText(eng.files(), leixing), gequmingzi);
        if (following) {
            gequmingzi = following->name;
            lujing = following->path;
            // A song played before keeps its result; only a song never opened gets its first "0"
            // (decided when the store can be read, if it cannot yet).
            store.setIfAbsent(gequmingzi, "0");
            saved = store.flush() && saved;
            if (next) {
                next->setVisible(true);
                next->setClickHandler([song = *following](engine::Button&) {
                    lujing = song.path;
                    gequmingzi = song.name;
                    logDebug("next song: %s", lujing.c_str());
                    if (lujing.size() > 1) switchTo(Screen::Play);
                });
            }
        } else {
            logDebug("no song follows '%s' in '%s': nothing unlocked", gequmingzi.c_str(), leixing.c_str());
        }
    }
    // The result waits in memory and goes to disk with the next flush that reaches the store (the
    // next result, or leaving the game). The notice stands under the rating, clear of the counts
    // and of the timing figures.
    if (!saved)
        addText(*this, "成绩暂未保存，稍后自动重试", 20, w / 2 + 250, h - 495)->setName("save_notice");
    return true;
}
