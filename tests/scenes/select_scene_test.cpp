// The song list: rows, locks (and greyed start buttons), scores and start buttons from the key-value
// store; category buttons that reread their list and show it from the top, the chosen one marked;
// drags, taps on rows and reused row views; the category it opens on; the way in from the menu and
// out to the play scene or back to the menu.
#include "game/challenge/select_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/table_view.h"
#include "game/app/session.h"
#include "game/menu/main_scene.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

// In the order of the category buttons. They are left out of the package links because the tests
// write their own versions.
const std::vector<std::string> kListFiles = {"liuxingyinyue.txt", "ershihuiyi.txt", "gudian.txt",
                                             "dongman.txt", "minyue.txt"};
// Centres of the five category buttons.
constexpr float kCategoryX = 250;
// Indexed by button number, 80 apart from the top down.
const float kCategoryY[] = {460, 380, 300, 220, 140};
// The table: lower-left (420, 70), 750 x 480; rows of 80 from its top (y 550 on the canvas).
constexpr float kTableTop = 550;
// The table's left edge plus the place within the row, so both points move with the table but not
// with its scrolling.
constexpr float kStartX = 420 + 630;    // start buttons
constexpr float kRowSpotX = 420 + 300;  // a point on a row away from its button

// Row 2 is at 550 - 160 - 40 = 350. Scrolling by `offset` moves rows up, so row 1 at offset 80 is
// at 510, where row 0 was.
float rowCentreY(int row, float offset = 0) {
    return kTableTop - 80 * row - 40 + offset;
}

// Thirty pop songs "流行0" ... "流行29" with score files "pop<k>.xml" and levels "lv <k>".
std::string popList() {
    // A line reads "<lv 7>-pop7.xml=流行7-", so number, level, file and title share the same k and a
    // mixed-up row is easy to spot.
    std::string text;
    for (int k = 0; k < 30; ++k)
        text += "<lv " + std::to_string(k) + ">-pop" + std::to_string(k) + ".xml=流行" + std::to_string(k) +
                "-\n";
    return text;
}

// Puts small lists into the package and scores into the store, then compares what the row views
// show with what the two together should give.
class SongList : public ::testing::Test {
protected:
    // The lists are written after the engine is built but before a test opens the scene that reads
    // them. The three globals are cleared because they keep their values between tests.
    SongList() : package(kListFiles), harness(package.path()) {
        write("liuxingyinyue.txt", popList());
        write("ershihuiyi.txt", "<lv 1>-a.xml=儿歌甲-\n\n<lv 2>-b.xml=儿歌乙-\n");  // an empty line inside
        write("gudian.txt", "<lv 1>-g.xml=古典甲-\n<lv 3>-pop1.xml=流行1-\n");      // a name shared with pop
        write("minyue.txt", "<lv 1>-m.xml=民乐甲-");                                // no final line feed
        // "dongman.txt" is missing.
        harness.director().setView(harness.director().createView("My Game"));
        lujing.clear();
        gequmingzi.clear();
        leixing.clear();
    }
    // Use only names from kListFiles. The other package files are links, and writing through one
    // would overwrite the real asset. The stream is a temporary, so the file is closed when the
    // statement ends.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(package.path() + "/" + name, std::ios::binary) << text;
    }
    // The key is the song's title and the value its score as text. Call it before the rows
    // concerned are built.
    void store(const std::string& key, const std::string& value) {
        harness.engine().store().set(key, value);
        harness.engine().store().flush();
    }
    void open() {
        harness.director().runWithScene(SelectScene::createScene());
        harness.frame();
    }
    // Null when another screen is running; table() passes that on, so a test can assert on it.
    SelectScene* list() { return harness.screen<SelectScene>(); }
    engine::TableView* table() { return list() ? list()->table() : nullptr; }

    // What a row view shows, read from its elements.
    struct Row {
        std::string number, name, level, score;
        bool locked;
        bool startEnabled;
        // The start button's tag holds its row number, which is why the button is looked up by
        // name. -2 stands for a missing button.
        int startTag;
    };
    // Only rows in sight have a view. For others this records a failure and returns a blank row,
    // so the test goes on and reports its remaining differences.
    Row shown(int row) {
        Row r{};
        auto view = table()->rowViewAt(row);
        EXPECT_TRUE(view) << "row " << row << " is not in sight";
        if (!view) return r;
        auto text = [&](int tag) {
            // A missing label gives "?" instead of a null access, which also can't be mistaken for
            // an empty field.
            auto label = view->childByTagAs<engine::Label>(tag);
            EXPECT_TRUE(label) << "row " << row << " has no label " << tag;
            return label ? label->text() : std::string("?");
        };
        r.number = text(SelectScene::kNumberTag);
        r.name = text(SelectScene::kNameTag);
        r.level = text(SelectScene::kLevelTag);
        r.score = text(SelectScene::kScoreTag);
        auto lock = view->childByTag(SelectScene::kLockTag);
        EXPECT_TRUE(lock);
        r.locked = lock && lock->isVisible();
        auto start = view->childByNameAs<engine::Button>(SelectScene::kStartName);
        EXPECT_TRUE(start);
        r.startEnabled = start && start->isEnabled();
        r.startTag = start ? start->tag() : -2;
        return r;
    }
    // The pop row `k` as it must look with `stored` under its name ("" = nothing stored).
    static Row popRow(int k, const std::string& stored) {
        // A stored value opens a song whatever it is, so "0" opens row 3 with score 0. With
        // nothing stored, row 0 is open and shows "0", while row 2 is locked with an empty score.
        bool open = !stored.empty() || k == 0;
        return Row{std::to_string(k),
                   "流行" + std::to_string(k),
                   "lv " + std::to_string(k),
                   !stored.empty() ? stored : (k == 0 ? "0" : ""),
                   !open,
                   open,
                   k};
    }
    // Compares field by field, so a failure names the element that is wrong.
    void expectRow(int row, const Row& want) {
        Row got = shown(row);
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.level, want.level);
        EXPECT_EQ(got.score, want.score);
        EXPECT_EQ(got.locked, want.locked);
        EXPECT_EQ(got.startEnabled, want.startEnabled);
        EXPECT_EQ(got.startTag, want.startTag);
    }
    // From y 150 to 450 in 10 frames the finger moves 30 a frame. The last move already reaches
    // toY, so the release adds no jump.
    void drag(float x, float fromY, float toY, int frames) {
        harness.director().touchBegan(0, {x, fromY});
        harness.frame();
        for (int i = 1; i <= frames; ++i) {
            harness.director().touchMoved(0, {x, fromY + (toY - fromY) * i / frames});
            harness.frame();
        }
        harness.director().touchEnded(0, {x, toY});
        harness.frame();
    }
    void settle() {
        // At most 600 frames, 10 s of engine time, so a table that keeps moving cannot hang the
        // test.
        for (int i = 0; i < 600 && table()->isMoving(); ++i) harness.frame();
    }

    TestPackage package;
    Harness harness;
};

TEST_F(SongList, RowsShowLocksScoresAndStartButtonsFromTheStore) {
    // Empty means that nothing is stored. The stored "0" in row 3 tells a song played without
    // points from a locked one.
    const std::vector<std::string> stored = {"", "85", "", "0", "", "100"};
    for (int k = 0; k < 6; ++k)
        if (!stored[k].empty()) store("流行" + std::to_string(k), stored[k]);
    open();
    EXPECT_EQ(leixing, "liuxingyinyue.txt");
    ASSERT_TRUE(table());
    EXPECT_EQ(table()->rowCount(), 30);
    // A height of 480 holds exactly six rows of 80.
    EXPECT_EQ(table()->visibleRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int k = 0; k < 6; ++k) expectRow(k, popRow(k, stored[k]));
    // Row 7 is out of sight, so the paths are filled from the whole list and not from the row
    // views.
    EXPECT_EQ(list()->paths()[7], "pop7.xml");
}

TEST_F(SongList, WithAnEmptyStoreOnlyTheFirstSongIsOpen) {
    open();
    expectRow(0, popRow(0, ""));
    for (int k = 1; k < 6; ++k) EXPECT_TRUE(shown(k).locked) << k;
}

TEST_F(SongList, ReusedRowViewsShowTheRightRow) {
    store("流行1", "75");
    store("流行12", "64");
    store("流行27", "0");
    // Must repeat the three values stored above, since it supplies the expected side.
    auto storedFor = [](int k) -> std::string { return k == 1 ? "75" : k == 12 ? "64" : k == 27 ? "0" : ""; };
    open();
    float max = table()->maxContentOffset();
    // 2400 of content less 480 of table leaves 1920.
    EXPECT_FLOAT_EQ(max, 30 * 80 - 480);
    // Offset 130 cuts into rows 1 and 7; 555 and 960 show the stored row 12, and the end shows row
    // 27. The jumps go down and then back up, so views are handed to later and to earlier rows,
    // and a lock or score left from the previous row would be caught.
    for (float offset : {130.0f, 555.0f, 960.0f, max, 400.0f, 0.0f}) {
        table()->setContentOffset(offset, false);
        harness.frame();  // the lock's show and hide take effect
        for (int row : table()->visibleRows()) expectRow(row, popRow(row, storedFor(row)));
    }
}

TEST_F(SongList, CategoriesSwitchAndReloadFromTheTop) {
    // The classical list has a song of the same title. Scores are kept by title, so this one value
    // opens the song in both lists.
    store("流行1", "85");
    open();
    table()->setContentOffset(500, false);
    struct Case {
        int button;
        std::string file;
        std::vector<Row> rows;
    };
    // An empty line inside a list still counts as a row, a line feed at the end adds none, and a
    // last line without one is kept. The missing file gives an empty table.
    const std::vector<Case> cases = {
        {1,
         "ershihuiyi.txt",
         {{"0", "儿歌甲", "lv 1", "0", false, true, 0},
          {"1", "", "", "", true, false, 1},  // the empty line: a row with empty fields
          {"2", "儿歌乙", "lv 2", "", true, false, 2}}},
        {2,
         "gudian.txt",
         {{"0", "古典甲", "lv 1", "0", false, true, 0}, {"1", "流行1", "lv 3", "85", false, true, 1}}},
        {3, "dongman.txt", {}},
        {4, "minyue.txt", {{"0", "民乐甲", "lv 1", "0", false, true, 0}}},
        {0, "liuxingyinyue.txt", {popRow(0, ""), popRow(1, "85"), popRow(2, "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        harness.tap(kCategoryX, kCategoryY[c.button]);
        EXPECT_EQ(leixing, c.file);
        EXPECT_EQ(table()->contentOffset(), 0);
        // The pop case lists only its first three of 30 rows, so the counts are compared for the
        // other lists alone.
        if (c.file != "liuxingyinyue.txt") {
            EXPECT_EQ(table()->rowCount(), int(c.rows.size()));
            // These lists fit into the table whole, so one view per row also means that none is
            // left from the previous category.
            EXPECT_EQ(table()->children().size(), c.rows.size());
        }
        for (std::size_t i = 0; i < c.rows.size(); ++i) expectRow(int(i), c.rows[i]);
        table()->setContentOffset(300, false);  // the next category must start from the top again
    }
}

TEST_F(SongList, ADragScrollsAndATapOnARowOnlyLogs) {
    store("流行1", "85");
    open();
    // Dragging up by 300 scrolls towards later rows; the start is away from the buttons, so no
    // song is started.
    drag(kRowSpotX, 150, 450, 10);
    settle();
    EXPECT_GT(table()->contentOffset(), 250);
    float offset = table()->contentOffset();
    // Unscrolled, y 300 is 250 below the table's top and so in row 3. After scrolling, a higher
    // row lies under the same point.
    int row = table()->rowAt({kRowSpotX, 300});
    ASSERT_GE(row, 3);
    harness.tap(kRowSpotX, 300);
    EXPECT_EQ(harness.sceneName(), "SelectScene");
    // The tap neither scrolls the table nor selects a song; the log line is its one visible
    // effect.
    EXPECT_EQ(table()->contentOffset(), offset);
    EXPECT_NE(harness.engine().log().lines().find("row " + std::to_string(row) + " touched"),
              std::string::npos);
    EXPECT_EQ(lujing, "");
    EXPECT_EQ(gequmingzi, "");
}

TEST_F(SongList, ALockedStartButtonDoesNotReact) {
    open();
    // With an empty store only row 0 is open, so row 2's button is disabled.
    harness.tap(kStartX, rowCentreY(2));
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "SelectScene");
    EXPECT_EQ(lujing, "");
}

TEST_F(SongList, AStartButtonStartsItsSongAsSoonAsItIsTouched) {
    store("流行1", "85");
    open();
    table()->setContentOffset(80, false);  // row 1 now at the top: its button moved with it
    harness.frame();
    // Row 1 is now at y 510. The finger stays down, and the song must be chosen before it is
    // lifted.
    harness.director().touchBegan(0, {kStartX, rowCentreY(1, 80)});
    harness.frame();
    EXPECT_EQ(lujing, "pop1.xml");
    EXPECT_EQ(gequmingzi, "流行1");
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "GameScene");
    // The finger is lifted when the play scene is already running, so the release arrives after
    // the list has gone.
    harness.director().touchEnded(0, {kStartX, rowCentreY(1, 80)});
    harness.frame();
}

TEST_F(SongList, TheMenuOpensItAndItsBackButtonReturnsToTheMenu) {
    harness.director().runWithScene(MainScene::createScene());
    harness.frame();
    harness.tap(900, 450);
    ASSERT_EQ(harness.sceneName(), "SelectScene");
    // Moves away from the first category, so the check after coming back cannot pass on a value
    // left unchanged.
    harness.tap(kCategoryX, kCategoryY[2]);
    EXPECT_EQ(leixing, "gudian.txt");
    harness.tap(1180, 680);
    EXPECT_EQ(harness.sceneName(), "MainScene");
    // Built again, it starts with the first category from the top.
    harness.tap(900, 450);
    ASSERT_EQ(harness.sceneName(), "SelectScene");
    EXPECT_EQ(leixing, "liuxingyinyue.txt");
    EXPECT_EQ(table()->rowCount(), 30);
    EXPECT_EQ(table()->contentOffset(), 0);
}

TEST_F(SongList, LockedRowsLookLockedAndTheChosenCategoryIsMarked) {
    store("流行1", "85");
    open();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto start = table()->rowViewAt(k)->childByNameAs<engine::Button>(SelectScene::kStartName);
        ASSERT_TRUE(start);
        // Row 2 is locked: its button shows the greyed picture, the open rows the usual one.
        EXPECT_EQ(start->disabledFile(), "start_locked.png");
        EXPECT_EQ(start->isEnabled(), k != 2);
    }
    auto marker = list()->childByName(SelectScene::kChosenCategoryName);
    ASSERT_TRUE(marker);
    for (int button : {3, 1, 4, 0}) {
        SCOPED_TRACE(button);
        harness.tap(kCategoryX, kCategoryY[button]);
        EXPECT_TRUE(marker->isVisible());
        EXPECT_FLOAT_EQ(marker->position().y, kCategoryY[button]);
        // Over the button, which still takes the taps through it.
        EXPECT_TRUE(marker->canvasBox().contains({kCategoryX, kCategoryY[button]}));
        EXPECT_EQ(leixing, kListFiles[std::size_t(button)]);
    }
}

TEST_F(SongList, OpensOnTheCategoryOfTheSongJustPlayed) {
    struct Case {
        const char* what;
        std::string leixingBefore;  // as the play scene or the result screen leaves it
        std::string opened;
        int rows;
        float markerY;
    } cases[] = {
        {"after a classical song", "gudian.txt", "gudian.txt", 2, kCategoryY[2]},
        {"after a folk song", "minyue.txt", "minyue.txt", 1, kCategoryY[4]},
        {"at the first start", "", "liuxingyinyue.txt", 30, kCategoryY[0]},
        {"a list file that is none of the five", "../store.sqlite", "liuxingyinyue.txt", 30, kCategoryY[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leixing = c.leixingBefore;
        open();
        EXPECT_EQ(leixing, c.opened);
        EXPECT_EQ(table()->rowCount(), c.rows);
        EXPECT_FLOAT_EQ(list()->childByName(SelectScene::kChosenCategoryName)->position().y, c.markerY);
    }
    // The main menu's challenge button starts the mode on the first category whatever was played.
    leixing = "gudian.txt";
    harness.director().runWithScene(MainScene::createScene());
    harness.frame();
    harness.tap(900, 450);
    ASSERT_EQ(harness.sceneName(), "SelectScene");
    EXPECT_EQ(leixing, "liuxingyinyue.txt");
    EXPECT_EQ(table()->rowCount(), 30);
}

}  // namespace
