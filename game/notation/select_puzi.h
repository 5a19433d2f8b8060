// The score list: one row per score of the stored index ("jianpu.json", read once when the list is
// built). Touching a row downloads that score's pages into the writable folder and, once every page
// is stored, opens the viewer. The index itself is fetched by the main menu; its response handler
// onGetFinished lives here and stores the index whatever screen is running by then, until the list
// that follows the menu is left.
#pragma once

#include <jsoncpp/json/value.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/table_view.h"
#include "game/notation/goods.h"

namespace engine {
class HttpClient;
struct HttpResponse;
class Label;
class Picture;
}  // namespace engine

class SelectPuzi : public engine::Layer, public engine::TableDataSource, public engine::TableDelegate {
public:
    static std::shared_ptr<SelectPuzi> create();
    static std::shared_ptr<engine::Scene> createScene();

    // Every row, whatever the size of its picture; the table's view.
    static constexpr engine::Size kRowSize{1222, 60};
    static constexpr engine::Size kTableSize{1280, 630};
    // Sent with every request of the score library; the server may ignore it.
    static constexpr const char* kRequestData = "HelloWorld";
    // Seconds; set on the client before every request the score library sends.
    static constexpr double kConnectTimeout = 10.0;
    static constexpr double kReadTimeout = 60.0;

    SelectPuzi();
    ~SelectPuzi() override;  // the index request, if still under way, is no longer needed
    bool init();

    // The owner of the index request the menu sends for the list that follows it: alive until that
    // list is left, so a request the player no longer waits for is cancelled instead of holding up
    // the next one. Each call starts a new one. Main thread.
    static std::weak_ptr<const void> newIndexRequestOwner();

    // The index response: a good, non-empty body replaces "jianpu.json" in the writable folder
    // (through a temporary file, so a failure never leaves half an index). Reads no screen's state.
    // Main thread.
    static void onGetFinished(engine::HttpClient& client, const engine::HttpResponse& response);

    // Reads "jianpu.json" into indexRoot, scoreArray and scoreMap (once, while the list is built).
    void loadJsondata();

    // Starts the download of the score in row `index`: sets zhangshu, empties quputupian and sends
    // the page requests (none when the score cannot be shown whole).
    void kaishigame(int index);
    // The responses to the requests for pages 1, 2 and 3.
    void onGetFinished1(engine::HttpClient& client, const engine::HttpResponse& response);
    void onGetFinished2(engine::HttpClient& client, const engine::HttpResponse& response);
    void onGetFinished3(engine::HttpClient& client, const engine::HttpResponse& response);
    // Opens the viewer once every page of the selection is stored; a score of more pages than the
    // three asked for ends its selection with a notice once those three are in.
    void Tojinrujianpu();
    // The back button: replaces the screen with a new main menu.
    void Tozhujiemian();

    // The table's data source and delegate.
    int rowCount(engine::TableView& table) override;
    engine::Size rowSize(engine::TableView& table, int row) override;
    std::shared_ptr<engine::Node> rowView(engine::TableView& table, int row) override;
    void rowTouched(engine::TableView& table, int row) override;

    const std::map<int, std::shared_ptr<Goods>>& scores() const { return scoreMap; }
    engine::TableView* table() const { return scoreTable.get(); }
    // The row whose pages are downloading now, or -1.
    int pendingRow() const { return pendingRow_; }
    // Names of that row's spinner and of its "arrived/asked" pages label (children of the row's
    // picture), and of the notice of a score that cannot be opened.
    static constexpr const char* kSpinnerName = "pageSpinner";
    static constexpr const char* kProgressName = "pageProgress";
    static constexpr const char* kNoticeName = "scoreNotice";

    // Escape is the back button.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;

private:
    // What a page handler knows of its request: which page, the URL it asked for, and the
    // selection it belongs to (a later touch makes it stale).
    struct PageRequest {
        int page;
        std::string url;
        int selection;
    };
    void sendPageRequest(const PageRequest& request);
    void onPageFinished(const PageRequest& request, const engine::HttpResponse& response);
    // Ends a selection that cannot open the viewer: the row stops its spinner, the notice `text`
    // shows for a moment; `why` goes to the log.
    void selectionFailed(const char* why, const std::string& text);
    // The row whose pages download (-1: none) shows the spinner and the pages arrived.
    void markRow(int row);
    void addRowProgress(engine::Node& rowPicture);

    Json::Value indexRoot;
    Json::Value scoreArray;
    std::map<int, std::shared_ptr<Goods>> scoreMap;
    std::vector<std::string> pageUrls;
    std::shared_ptr<engine::TableView> scoreTable;

    int selection_ = 0;
    int pendingRow_ = -1;
    int pagesAsked_ = 0;  // page requests of the selection under way
    std::weak_ptr<engine::Node> rowSpinner_;
    std::weak_ptr<engine::Label> rowProgress_;
    std::shared_ptr<engine::Node> backButton;
};
