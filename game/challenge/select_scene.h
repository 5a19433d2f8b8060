// The song list, entrance of the challenge mode: five category buttons on the left (the chosen one
// ringed) and a scrolling table of the chosen category's songs, each row with its number, name,
// level, last result and a start button, or a lock and a greyed button until the song before it has
// been played well enough; beside them the song's best challenge score and a practice button. A tap
// on a row shows the song's history. It opens on the category of the song just played. Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/table_view.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

class SelectScene : public engine::Layer, public engine::TableDataSource, public engine::TableDelegate {
public:
    static std::shared_ptr<SelectScene> create();
    static std::shared_ptr<engine::Scene> createScene();

    SelectScene();
    bool init();

    // Reads the list file named by `leixing` and rebuilds the four lists of the rows.
    void qiegequpu();
    // Any touch event of an enabled start button: stores the row's song in `lujing` and
    // `gequmingzi` and replaces the screen with the play scene.
    void jinruyouxi(engine::Button& sender);

    // The table's data source and delegate.
    int rowCount(engine::TableView& table) override;
    engine::Size rowSize(engine::TableView& table, int row) override;
    std::shared_ptr<engine::Node> rowView(engine::TableView& table, int row) override;
    void rowTouched(engine::TableView& table, int row) override;

    engine::TableView* table() const { return songTable.lock().get(); }
    const std::vector<std::string>& names() const { return songNames; }
    const std::vector<std::string>& paths() const { return songPaths; }
    const std::vector<std::string>& levels() const { return songLevels; }

    // Tags and names of the row view's elements.
    static constexpr int kLevelTag = 12121;
    static constexpr int kScoreTag = 1000;
    static constexpr int kLockTag = 1214;
    static constexpr int kNameTag = 11111;
    static constexpr int kNumberTag = 1132;
    static constexpr const char* kStartName = "1212";
    static constexpr int kBestTag = 1215;
    static constexpr const char* kPracticeName = "practice";

    // Opens the practice sheet of row `row` / the history of its song, over the list.
    void openPractice(int row);
    void openHistory(int row);

    // The picture over the chosen category's button.
    static constexpr const char* kChosenCategoryName = "chosenCategory";
    // The sixth category button, the player's own songs, and the line over the list that says
    // what an import did (or, on the player's empty list, how to add a song).
    static constexpr const char* kMySongsName = "我的乐曲";
    static constexpr const char* kNoticeName = "importNotice";
    static constexpr float kNoticeSize = 18;
    // Over the notice where the host can open a file chooser (the browser): a tap opens it.
    static constexpr const char* kChooserName = "chooseSongFile";

    // Escape is the back button.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;

private:
    // Sets `leixing` to a category's list file, rereads it and shows the list from the top.
    void chooseCategory(const std::string& listFile);
    // Moves the chosen-category picture over the button of `leixing`.
    void markChosenCategory();
    void showEmptyHint();
    std::shared_ptr<engine::Node> makeRowView();

    std::string listText;
    std::vector<std::string> listLines;
    std::vector<std::string> songPaths;
    std::vector<std::string> songNames;
    std::vector<std::string> songLevels;
    std::vector<std::string> songBests;  // "最佳 85", or "" before the first challenge run
    std::string parsedPath, parsedName, parsedLevel;
    std::weak_ptr<engine::TableView> songTable;
    std::shared_ptr<engine::Node> backButton;
    std::shared_ptr<engine::Node> chosenMarker;
    std::shared_ptr<engine::Label> noticeLabel;
    std::shared_ptr<engine::Node> chooserTap;  // null without a chooser
    bool shownImport = false;  // the notice shows an import's outcome until another list is chosen
};
