// The result screen: score, best score, the four counts, rating, what it stores, which song it
// unlocks, where its buttons go (replay: the song just played; next song: the one unlocked), and the
// notice when a result could not be saved yet.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "challenge_fixture.h"
#include "engine/core/log.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/session.h"
#include "game/challenge/run_figures_view.h"
#include "game/challenge/run_history.h"
#include "game/challenge/run_session.h"
#include "game/challenge/ti_shi.h"
#include "scene_harness.h"

namespace {

// Line order is what decides the unlocks: a good run of Alpha opens Beta, Beta opens Gamma, and
// Gamma has nothing after it. Each line carries the song's file between the first dash and the
// equals sign, then its name, and an unlock copies both into lujing and gequmingzi.
const char* const kList = "<lv 1>-a.xml=Alpha-\n<lv 2>-b.xml=Beta-\n<lv 3>-c.xml=Gamma-\n";

// The session values of a finished run of `song` of the test list with the four counts.
void finishRun(const std::string& song, const std::string& path, int32_t perfect, int32_t good, int32_t early,
               int32_t late) {
    leixing = "testlist.txt";
    gequmingzi = song;
    lujing = path;
    fenperfect = perfect;
    fengood = good;
    fenqiangpai = early;
    mis = late;
    scoreUnreadable = false;
    lastRun = RunExtras();  // a challenge run without timed taps
}

// A package and writable folder of its own, for one case of a table: the test list and the first
// two songs' score files.
struct OwnResult {
    OwnResult() : harness(package.path()) {
        package.writeFile("testlist.txt", kList);
        package.addScore("a.xml", challenge::workedExample());
        package.addScore("b.xml", challenge::workedExample());
        harness.director().setView(harness.director().createView("My Game"));
    }
    // The result screen of the run the session values describe.
    TiShi* show() {
        harness.director().runWithScene(TiShi::createScene());
        harness.frame();
        return harness.screen<TiShi>();
    }
    engine::KeyValueStore& store() { return harness.engine().store(); }

    challenge::Package package;
    scenes::Harness harness;
};

class ResultScreen : public ::testing::Test {
protected:
    ResultScreen() : harness(package.path()) {
        package.writeFile("testlist.txt", kList);
        package.addScore("a.xml", challenge::workedExample());
        package.addScore("b.xml", challenge::workedExample());
        harness.director().setView(harness.director().createView("My Game"));
    }

    // Shows the result of a run of `song` with the four counts.
    void show(const std::string& song, const std::string& path, int32_t perfect, int32_t good, int32_t early,
              int32_t late) {
        finishRun(song, path, perfect, good, early, late);
        harness.director().runWithScene(TiShi::createScene());
        harness.frame();
    }
    engine::KeyValueStore& store() { return harness.engine().store(); }
    TiShi* screen() { return harness.screen<TiShi>(); }
    std::vector<std::string> texts() {
        std::vector<std::string> found;
        for (const auto& child : screen()->children())
            if (auto* label = dynamic_cast<engine::Label*>(child.get())) found.push_back(label->text());
        return found;
    }
    engine::Button* button(const std::string& picture) {
        for (const auto& child : screen()->children()) {
            auto* b = dynamic_cast<engine::Button*>(child.get());
            if (b && b->normalFile() == picture) return b;
        }
        return nullptr;
    }
    std::string rating() {
        for (const auto& child : screen()->children()) {
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            if (picture && picture->position().x == 890 && picture->position().y == 370)
                return picture->shownName();
        }
        return "";
    }

    challenge::Package package;
    scenes::Harness harness;
};

TEST_F(ResultScreen, LaysOutNameScoreBestAllFourCountsAndButtons) {
    show("Alpha", "a.xml", 5, 3, 1, 1);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Alpha", "歌曲得分:", "80", "最高分:", "80", "5", "1", "3", "1"}));
    // Each count beside its picture: perfect and miss, and under them good and early.
    struct Count {
        const char* picture;
        float x, y;
        std::string count;
    } counts[] = {{"perfect.png", 310, 300, "5"},
                  {"miss.png", 590, 300, "1"},
                  {"good.png", 310, 240, "3"},
                  {"early.png", 590, 240, "1"}};
    for (const Count& c : counts) {
        SCOPED_TRACE(c.picture);
        bool pictured = false;
        std::string shown;
        for (const auto& child : screen()->children()) {
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            if (picture && picture->shownName() == c.picture && picture->position().x == c.x &&
                picture->position().y == c.y)
                pictured = true;
            auto* label = dynamic_cast<engine::Label*>(child.get());
            if (label && label->position().x == c.x + 130 && label->position().y == c.y)
                shown = label->text();
        }
        EXPECT_TRUE(pictured);
        EXPECT_EQ(shown, c.count);
    }
    EXPECT_EQ(rating(), "Ratings_4.png");
    ASSERT_NE(button("restart.png"), nullptr);
    EXPECT_FLOAT_EQ(button("restart.png")->position().x, 340);
    EXPECT_FLOAT_EQ(button("restart.png")->position().y, 170);
    ASSERT_NE(button("xuanyao.png"), nullptr);
    EXPECT_FLOAT_EQ(button("xuanyao.png")->position().x, 640);
    ASSERT_NE(button("rexuan.png"), nullptr);
    EXPECT_FLOAT_EQ(button("rexuan.png")->position().x, 940);
    EXPECT_EQ(screen()->childByName("save_notice"), nullptr) << "a saved result needs no notice";
}

// A writable folder that cannot hold the store (a file stands in its place, as a read-only or full
// one would refuse the write): the result is kept for a later flush and the screen says it is not
// saved yet.
TEST(ResultScreenUnsaved, SaysWhenTheResultCouldNotBeSaved) {
    challenge::Package package;
    package.writeFile("testlist.txt", kList);
    package.addScore("b.xml", challenge::workedExample());
    { std::ofstream(package.path() + "-writable") << "in the way"; }
    scenes::Harness harness(package.path());
    harness.director().setView(harness.director().createView("My Game"));
    leixing = "testlist.txt";
    gequmingzi = "Alpha";
    lujing = "a.xml";
    fenperfect = 10;
    fengood = fenqiangpai = mis = 0;
    scoreUnreadable = false;
    lastRun = RunExtras();
    lastRun.offsets = {-0.03, 0.0, 0.01, 0.02};  // timed taps: the figures and their histogram show
    harness.director().runWithScene(TiShi::createScene());
    harness.frame();
    auto notice = harness.screen<TiShi>()->childByNameAs<engine::Label>("save_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "成绩暂未保存，稍后自动重试");
    // It overlaps nothing else on the card: no count, button or part of the timing figures (it
    // once stood on their histogram).
    const engine::Rect box = notice->canvasBox();
    std::vector<const engine::Node*> others;
    std::function<void(const engine::Node&)> collect = [&](const engine::Node& node) {
        for (const auto& child : node.children()) {
            if (child == notice || !child->isVisible()) continue;
            others.push_back(child.get());
            collect(*child);
        }
    };
    collect(*harness.screen<TiShi>());
    ASSERT_NE(harness.screen<TiShi>()->childByName(kHistogramName), nullptr);
    for (const engine::Node* other : others) {
        const engine::Rect r = other->canvasBox();
        if (r.width() >= 900) continue;  // the backgrounds and the card, behind everything
        const bool apart = box.x1 <= r.x0 || r.x1 <= box.x0 || box.y1 <= r.y0 || r.y1 <= box.y0;
        EXPECT_TRUE(apart) << "the notice overlaps " << other->name() << " at " << r.x0 << "," << r.y0;
    }
    EXPECT_EQ(harness.engine().store().get("Alpha"), "100") << "kept in memory for a later flush";
    EXPECT_EQ(harness.engine().store().get("Beta"), "0");
}

TEST_F(ResultScreen, StoresTheScoreAndUnlocksFromSeventy) {
    struct Case {
        const char* what;
        std::string song, path;
        int32_t perfect, good, early, late;
        std::map<std::string, std::string> before;  // the store before the run
        int32_t score;
        const char* rating;
        std::map<std::string, std::string> after;  // what the store holds then
        bool nextShown;
        std::string lujingAfter, nameAfter;
    };
    const Case cases[] = {
        {"80 unlocks the next song",
         "Alpha",
         "a.xml",
         5,
         3,
         1,
         1,
         {},
         80,
         "Ratings_4.png",
         {{"Alpha", "80"}, {"Beta", "0"}},
         true,
         "b.xml",
         "Beta"},
        {"60 unlocks nothing",
         "Alpha",
         "a.xml",
         2,
         1,
         0,
         2,
         {},
         60,
         "Ratings_6.png",
         {{"Alpha", "60"}, {"Beta", ""}},
         false,
         "a.xml",
         "Alpha"},
        {"exactly 70 unlocks",
         "Beta",
         "b.xml",
         7,
         0,
         3,
         0,
         {},
         70,
         "Ratings_5.png",
         {{"Beta", "70"}, {"Gamma", "0"}},
         true,
         "c.xml",
         "Gamma"},
        {"69 does not",
         "Alpha",
         "a.xml",
         69,
         0,
         0,
         31,
         {},
         69,
         "Ratings_6.png",
         {{"Alpha", "69"}, {"Beta", ""}},
         false,
         "a.xml",
         "Alpha"},
        {"a worse run replaces a better one",
         "Alpha",
         "a.xml",
         1,
         0,
         0,
         3,
         {{"Alpha", "95"}, {"Beta", "0"}},
         25,
         "Ratings_7.png",
         {{"Alpha", "25"}, {"Beta", "0"}},
         false,
         "a.xml",
         "Alpha"},
        {"an already played next song keeps its result",
         "Alpha",
         "a.xml",
         9,
         0,
         0,
         1,
         {{"Beta", "85"}},
         90,
         "Ratings_4.png",
         {{"Alpha", "90"}, {"Beta", "85"}},
         true,
         "b.xml",
         "Beta"},
        {"the last song of the list unlocks nothing and keeps naming itself",
         "Gamma",
         "c.xml",
         4,
         0,
         0,
         0,
         {},
         100,
         "Ratings_4.png",
         {{"Gamma", "100"}, {"", ""}},
         false,
         "c.xml",
         "Gamma"},
        {"a song whose line is not in the list",
         "Delta",
         "d.xml",
         4,
         0,
         0,
         0,
         {},
         100,
         "Ratings_4.png",
         {{"Delta", "100"}, {"", ""}, {"Alpha", ""}},
         false,
         "d.xml",
         "Delta"},
        {"no judged note scores 0",
         "Alpha",
         "a.xml",
         0,
         0,
         0,
         0,
         {},
         0,
         "Ratings_7.png",
         {{"Alpha", "0"}},
         false,
         "a.xml",
         "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnResult own;
        scenes::Harness& h = own.harness;
        for (const auto& [key, value] : c.before) own.store().set(key, value);
        own.store().flush();
        finishRun(c.song, c.path, c.perfect, c.good, c.early, c.late);
        auto* shown = own.show();
        ASSERT_NE(shown, nullptr);
        bool nextVisible = false;
        std::string ratingShown, scoreShown;
        for (const auto& child : shown->children()) {
            if (auto* b = dynamic_cast<engine::Button*>(child.get()); b && b->normalFile() == "xuanyao.png")
                nextVisible = b->isVisible();
            if (auto* p = dynamic_cast<engine::Picture*>(child.get()); p && p->position().x == 890)
                ratingShown = p->shownName();
            if (auto* l = dynamic_cast<engine::Label*>(child.get());
                l && l->position().y == 400 && l->position().x == 440)
                scoreShown = l->text();
        }
        EXPECT_EQ(scoreShown, std::to_string(c.score));
        EXPECT_EQ(ratingShown, c.rating);
        for (const auto& [key, value] : c.after)
            EXPECT_EQ(h.engine().store().get(key), value) << "key " << key;
        EXPECT_EQ(nextVisible, c.nextShown);
        EXPECT_EQ(lujing, c.lujingAfter);
        EXPECT_EQ(gequmingzi, c.nameAfter);
    }
}

TEST_F(ResultScreen, StoredResultsOutliveTheProgram) {
    // The store is flushed as it is written: a new engine on the same writable folder reads it.
    show("Alpha", "a.xml", 5, 3, 1, 1);
    const std::string file = store().path();
    engine::Log log;
    // A second store on the same file, opened while the first is still alive: it can only know
    // these values if they have already reached the file.
    engine::KeyValueStore reopened(file, log);
    EXPECT_EQ(reopened.get("Alpha"), "80");
    EXPECT_EQ(reopened.get("Beta"), "0");
}

TEST_F(ResultScreen, ButtonsLeadToTheRightScreen) {
    struct Case {
        const char* what;
        int32_t perfect;  // of 10 notes
        engine::Vec2 tap;
        const char* scene;
        std::string lujingThen;
        std::string nameThen;
    };
    const Case cases[] = {
        {"replay after a poor run plays the same song", 2, {340, 170}, "GameScene", "a.xml", "Alpha"},
        {"replay after 70 or more plays the song just played", 9, {340, 170}, "GameScene", "a.xml", "Alpha"},
        {"the next-song button after 70 or more plays the next song",
         9,
         {640, 170},
         "GameScene",
         "b.xml",
         "Beta"},
        {"a hidden next-song button takes no tap", 2, {640, 170}, "TiShi", "a.xml", "Alpha"},
        {"the song list", 9, {940, 170}, "SelectScene", "b.xml", "Beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnResult own;
        scenes::Harness& h = own.harness;
        finishRun("Alpha", "a.xml", c.perfect, 0, 0, 10 - c.perfect);
        own.show();
        h.tap(c.tap.x, c.tap.y);
        h.frame();
        EXPECT_EQ(h.sceneName(), c.scene);
        EXPECT_EQ(lujing, c.lujingThen);
        EXPECT_EQ(gequmingzi, c.nameThen);
    }
}

TEST_F(ResultScreen, ShowsTheSongsBestScoreSoFarAndKeepsTheRun) {
    struct Case {
        const char* what;
        std::vector<int> earlierRuns;  // challenge scores in the run table
        std::string latest;            // the song's stored result before the run ("" none)
        int32_t perfect;               // of 10 notes, one more good: the score is (perfect + 1) x 10
        std::string best;
    } cases[] = {
        {"a first run is its own best", {}, "", 6, "70"},
        {"a better run is the new best", {40, 50}, "40", 8, "90"},
        {"a worse run keeps the best", {90, 40}, "40", 3, "90"},
        {"a song played before runs were kept: its latest result", {}, "70", 5, "70"},
        {"an unlocked song's 0 is no better", {}, "0", 1, "20"},
        {"a stored text that is no score counts as nothing", {}, "999", 2, "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnResult own;
        scenes::Harness& h = own.harness;
        for (int earlier : c.earlierRuns) {
            RunEntry run;
            run.song = "Alpha";
            run.mode = kChallengeMode;
            run.score = earlier;
            addRun(own.store(), run);
        }
        RunEntry practice;  // a practice run's score is no challenge best
        practice.song = "Alpha";
        practice.mode = kPracticeMode;
        practice.score = 100;
        addRun(own.store(), practice);
        if (!c.latest.empty()) own.store().set("Alpha", c.latest);
        own.store().flush();
        finishRun("Alpha", "a.xml", c.perfect, 1, 0, 9 - c.perfect);
        std::string shown;
        for (const auto& child : own.show()->children()) {
            auto* label = dynamic_cast<engine::Label*>(child.get());
            if (label && label->position().x == 720 && label->position().y == 400) shown = label->text();
        }
        EXPECT_EQ(shown, c.best);
        EXPECT_EQ(h.engine().store().get("Alpha"), std::to_string(c.perfect * 10 + 10));
        // The run joins the run table with its counts, and the table's best is now the one shown
        // (or the older stored result).
        std::vector<RunEntry> runs = songRuns(h.engine().store(), "Alpha", 100);
        ASSERT_EQ(runs.size(), c.earlierRuns.size() + 2);
        const RunEntry& kept = runs.back();
        EXPECT_EQ((std::vector<int>{kept.perfect, kept.good, kept.early, kept.miss, kept.score}),
                  (std::vector<int>{c.perfect, 1, 0, 9 - c.perfect, c.perfect * 10 + 10}));
        EXPECT_EQ(kept.mode, kChallengeMode);
        EXPECT_EQ(kept.list, "testlist.txt");
        EXPECT_GT(kept.time, 0);
        EXPECT_LE(bestChallengeScore(h.engine().store(), "Alpha").value_or(-1), std::stoi(c.best));
    }
}

TEST_F(ResultScreen, NextSongButtonNeedsASongFile) {
    // A next line without a path leaves lujing one character long: the button does nothing.
    package.writeFile("testlist.txt", "<lv 1>-a.xml=Alpha-\n<lv 2>=Beta-\n");
    // 9 of 10 scores 90, so the unlock goes ahead and takes its path from the second line, which
    // has none.
    show("Alpha", "a.xml", 9, 0, 0, 1);
    EXPECT_EQ(lujing, "\n");
    // The button has to be visible here; otherwise staying on the screen would only repeat the
    // hidden-button case above.
    ASSERT_TRUE(button("xuanyao.png")->isVisible());
    harness.tap(640, 170);
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "TiShi");
}

}  // namespace
