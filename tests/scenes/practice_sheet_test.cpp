// The song list's practice sheet and history: a practice button on open and locked rows, the
// sheet's widgets and what they set, its settings remembered per song, the start of a practice run,
// and a row's best challenge score and history chart from the run table.
#include <gtest/gtest.h>

#include "challenge_fixture.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "game/app/session.h"
#include "game/challenge/practice_sheet.h"
#include "game/challenge/run_history.h"
#include "game/challenge/run_session.h"
#include "game/challenge/select_scene.h"
#include "game/challenge/song_history.h"
#include "game/challenge/tap_timing.h"
#include "scene_harness.h"

namespace {

using challenge::note;
using challenge::score;

class PracticeSheetTest : public ::testing::Test {
protected:
    PracticeSheetTest() : harness(package.path()) {
        // Six bars each (the fifth is the lone ">" that ends the voice).
        const std::string song =
            score("1000",
                  {note("c4", "0"), note("d4", "0"), note("e4", "0"), note("f4", "0"), note("g4", "0")}, {});
        package.addScore("a.xml", song);
        package.addScore("b.xml", song);
        package.writeFile("liuxingyinyue.txt", "<lv 1>-a.xml=Alpha-\n<lv 2>-b.xml=Beta-\n");
        harness.director().setView(harness.director().createView("My Game"));
    }
    ~PracticeSheetTest() override { playChoice = PlayChoice(); }

    void showList() {
        harness.director().runWithScene(SelectScene::createScene());
        harness.frame();
    }
    SelectScene* list() { return harness.screen<SelectScene>(); }
    std::shared_ptr<engine::Node> sheet() { return list()->childByName(PracticeSheet::kName); }
    template <class Widget = engine::Node>
    std::shared_ptr<Widget> widget(const char* name) {
        auto found = sheet() ? sheet()->childByName(name) : nullptr;
        return std::dynamic_pointer_cast<Widget>(found);
    }
    void tapNode(const engine::Node& node) {
        const engine::Rect box = node.canvasBox();
        harness.tap((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    }
    std::shared_ptr<engine::Node> rowView(int row) { return list()->table()->rowViewAt(row); }
    engine::KeyValueStore& store() { return harness.engine().store(); }

    challenge::Package package;
    scenes::Harness harness;
};

TEST_F(PracticeSheetTest, EveryRowOpensItsSheetWithTheNamedWidgets) {
    showList();
    for (int row : {0, 1}) {  // row 1 is locked: its practice button works all the same
        SCOPED_TRACE(row);
        auto view = rowView(row);
        ASSERT_NE(view, nullptr);
        auto practice = view->childByName(SelectScene::kPracticeName);
        ASSERT_NE(practice, nullptr);
        tapNode(*practice);
        ASSERT_NE(sheet(), nullptr);
        for (const char* name :
             {PracticeSheet::kSpeed, PracticeSheet::kWait, PracticeSheet::kFrom, PracticeSheet::kTo,
              PracticeSheet::kLoop, PracticeSheet::kRamp, PracticeSheet::kStart})
            EXPECT_NE(widget(name), nullptr) << name;
        auto speed = widget<engine::Slider>(PracticeSheet::kSpeed);
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed->percent(), 100);
        EXPECT_EQ(widget<PracticeSheet>(PracticeSheet::kName), nullptr);
        auto* shown = dynamic_cast<PracticeSheet*>(sheet().get());
        EXPECT_EQ(shown->settings(), practice_rules::Settings());
        // The tree dump names them, the speed with its percentage as the slider's value.
        const std::string tree = harness.director().dumpTree();
        EXPECT_NE(tree.find(R"("name": "practice-speed")"), std::string::npos);
        EXPECT_NE(tree.find(R"("value": 100)"), std::string::npos);
        // Escape closes it; the list stays.
        harness.director().keyDown("Escape");
        harness.frame();
        harness.director().keyUp("Escape");
        harness.frame();
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(harness.sceneName(), "SelectScene");
    }
}

TEST_F(PracticeSheetTest, SettingsAreRememberedPerSongAndStartAPracticeRun) {
    showList();
    tapNode(*rowView(1)->childByName(SelectScene::kPracticeName));
    auto* shown = dynamic_cast<PracticeSheet*>(sheet().get());
    ASSERT_NE(shown, nullptr);
    // A touch at 62 % of the speed bar picks 60 %: steps of 10, never below 50.
    auto speed = widget<engine::Slider>(PracticeSheet::kSpeed);
    const engine::Rect bar = speed->canvasBox();
    harness.tap(bar.x0 + 0.62f * (bar.x1 - bar.x0), (bar.y0 + bar.y1) / 2);
    EXPECT_EQ(shown->settings().speed, 60);
    EXPECT_EQ(speed->percent(), 60);
    harness.tap(bar.x0 + 0.1f * (bar.x1 - bar.x0), (bar.y0 + bar.y1) / 2);
    EXPECT_EQ(shown->settings().speed, 50);
    // From bar 3 (of 6: the bar at 40 % of the slider) to bar 4, with loop and speed-up.
    auto from = widget<engine::Slider>(PracticeSheet::kFrom);
    const engine::Rect fromBar = from->canvasBox();
    harness.tap(fromBar.x0 + 0.4f * (fromBar.x1 - fromBar.x0), (fromBar.y0 + fromBar.y1) / 2);
    auto to = widget<engine::Slider>(PracticeSheet::kTo);
    const engine::Rect toBar = to->canvasBox();
    harness.tap(toBar.x0 + 0.6f * (toBar.x1 - toBar.x0), (toBar.y0 + toBar.y1) / 2);
    tapNode(*widget(PracticeSheet::kWait));
    tapNode(*widget(PracticeSheet::kRamp));  // speed-up turns the loop on with it
    const practice_rules::Settings chosen{50, true, 3, 4, true, true};
    EXPECT_EQ(shown->settings(), chosen);

    tapNode(*widget(PracticeSheet::kStart));
    EXPECT_EQ(harness.sceneName(), "GameScene");
    EXPECT_EQ(gequmingzi, "Beta");
    EXPECT_EQ(lujing, "b.xml");
    EXPECT_TRUE(playChoice.practice);
    EXPECT_EQ(playChoice.settings, chosen);
    EXPECT_EQ(store().get(PracticeSheet::storeKey("Beta")), practice_rules::settingsText(chosen));

    // Back on the list: Beta's sheet comes back as it was left, Alpha's has its defaults; the
    // start button plays the challenge again.
    showList();
    tapNode(*rowView(1)->childByName(SelectScene::kPracticeName));
    EXPECT_EQ(dynamic_cast<PracticeSheet*>(sheet().get())->settings(), chosen);
    tapNode(*widget(PracticeSheet::kClose));
    EXPECT_EQ(sheet(), nullptr);
    tapNode(*rowView(0)->childByName(SelectScene::kPracticeName));
    EXPECT_EQ(dynamic_cast<PracticeSheet*>(sheet().get())->settings(), practice_rules::Settings());
    tapNode(*widget(PracticeSheet::kClose));
    tapNode(*rowView(0)->childByName(SelectScene::kStartName));
    EXPECT_EQ(harness.sceneName(), "GameScene");
    EXPECT_FALSE(playChoice.practice);
}

TEST_F(PracticeSheetTest, BestChallengeScoreAndHistoryFromTheRunTable) {
    for (int i = 0; i < 25; ++i) {
        RunEntry run;
        run.time = 1767225600 + i * 86400;
        run.song = "Alpha";
        run.mode = i % 5 == 4 ? kPracticeMode : kChallengeMode;
        run.score = i % 5 == 4 ? 100 : 40 + i;  // the practice runs' 100s are no challenge score
        addRun(store(), run);
    }
    store().set(tap_timing::kInputOffsetKey, "-40");
    store().flush();
    showList();
    auto best = rowView(0)->childByTagAs<engine::Label>(SelectScene::kBestTag);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->text(), "最佳 63");
    EXPECT_EQ(rowView(1)->childByTagAs<engine::Label>(SelectScene::kBestTag)->text(), "");

    // A tap on the row beside its buttons shows the latest 20 runs.
    const engine::Rect row = rowView(0)->canvasBox();
    harness.tap(row.x0 + 250, (row.y0 + row.y1) / 2);
    auto history = list()->childByName(SongHistory::kName);
    ASSERT_NE(history, nullptr);
    int bars = 0;
    for (const auto& child : history->children()) bars += child->name() == "history-run";
    EXPECT_EQ(bars, 20);
    const std::string tree = harness.director().dumpTree();
    EXPECT_NE(tree.find("挑战最佳 63"), std::string::npos);
    tapNode(*history->childByName(SongHistory::kClose));
    EXPECT_EQ(list()->childByName(SongHistory::kName), nullptr);

    // The sheet shows the stored input offset and resets it.
    tapNode(*rowView(0)->childByName(SelectScene::kPracticeName));
    EXPECT_NE(harness.director().dumpTree().find("输入校准 -40 ms"), std::string::npos);
    tapNode(*widget(PracticeSheet::kOffsetReset));
    EXPECT_EQ(store().get(tap_timing::kInputOffsetKey), "0");
    EXPECT_NE(harness.director().dumpTree().find("输入校准 +0 ms"), std::string::npos);
}

}  // namespace
