// The score library against a real HTTP server on loopback: the menu's spinner and 2.0 s sequence,
// the index stored in "jianpu.json" and read into rows, page downloads that open the viewer (or
// keep the list), the row's progress and the notice of a score that cannot open, stale and late
// responses, transfer faults that must write nothing, and the index request cancelled when the list
// is left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "../unit/loopback_server.h"
#include "engine/core/actions.h"
#include "engine/services/net/http_client.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"
#include "engine/ui/button.h"
#include "engine/ui/image_box.h"
#include "engine/ui/label.h"
#include "engine/ui/paged_view.h"
#include "engine/ui/picture.h"
#include "engine/ui/table_view.h"
#include "game/app/score_server_address.h"
#include "game/app/session.h"
#include "game/menu/main_scene.h"
#include "game/notation/game_puzi.h"
#include "game/notation/select_puzi.h"
#include "scene_harness.h"

namespace {

namespace fs = std::filesystem;
using scenes::Harness;
using scenes::TestPackage;

// Binary mode keeps the bytes as they are, so pictures can be served and compared exactly. A file
// that can't be opened reads as an empty string, not as an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the test server answers on a path.
struct Answer {
    // A status other than 200 goes out with the reason phrase "Other", 302 and 500 included.
    int status = 200;
    std::string body;
    // Raw header text, passed on unchanged, so a line must bring its own CRLF, as "Location:
    // /fault.jpg\r\n" does.
    std::string headers = {};
    // When set, answer() calls stall() on the connection instead of responding, and the other
    // fields are ignored.
    bool stall = false;
};

// Runs the real menu and list against a server whose answers the test can change between requests.
// The page list (quputupian) and page count (zhangshu) are globals shared with the screens, so
// tests read results there as well as from the scene tree.
class ScoreLibrary : public ::testing::Test {
protected:
    // The handler uses the mutex, the answers and the request log, which are declared before the
    // server and so exist before a request can come in. The address has to be set before a test
    // taps the library button. The globals are cleared because they outlive a single test.
    ScoreLibrary() : server([this](testing_http::Connection& c) { answer(c); }), harness(package.path()) {
        setScoreServerAddress(server.url(""));
        harness.director().setView(harness.director().createView("My Game"));
        harness.director().runWithScene(MainScene::createScene());
        harness.frame();
        quputupian.clear();
        zhangshu = 0;
    }
    // The address is process-wide and names this fixture's server, so it is replaced before the
    // members, the server among them, are destroyed.
    ~ScoreLibrary() override { setScoreServerAddress(""); }

    // Notes the path before looking it up, so requests() also counts paths that end in a 404. A
    // path that was not given to serve() gets that 404, which tests use as a cheap failure.
    void answer(testing_http::Connection& c) {
        Answer a;
        {
            // The lock covers only the log and the copy of the answer. The reply is sent after it
            // is released, so a stalled connection cannot block serve() or requests() in the test.
            std::lock_guard<std::mutex> lock(mutex);
            requested.push_back(c.path());
            auto found = answers.find(c.path());
            if (found == answers.end()) {
                c.respond(404, "Not Found", "no such file");
                return;
            }
            a = found->second;
        }
        if (a.stall) {
            c.stall();
            return;
        }
        c.respond(a.status, a.status == 200 ? "OK" : "Other", a.body, a.headers);
    }
    // Replaces an earlier answer for the same path, so a test can let a request fail first and
    // succeed on the next try.
    void serve(const std::string& path, Answer a) {
        std::lock_guard<std::mutex> lock(mutex);
        answers[path] = std::move(a);
    }
    void serve(const std::string& path, const std::string& body) { serve(path, Answer{200, body}); }
    // Returns a copy taken under the lock; tests compare its size before and after a step to see
    // what that step requested.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requested;
    }

    // An index of {title, page paths} entries, the pages on the test server.
    std::string index(const std::vector<std::pair<std::string, std::vector<std::string>>>& scores) {
        // Two paths under the title "t" give zhang 2, geming "t" and a url text of both full URLs
        // joined by one comma. Titles and paths are inserted unescaped, so they must hold no
        // quotes or backslashes.
        std::string text = "{\"data\": [";
        for (std::size_t i = 0; i < scores.size(); ++i) {
            std::string urls;
            // The comma is put before a URL only when one is already there, so a single page has
            // no separator and an empty list gives an empty text.
            for (const auto& path : scores[i].second) urls += (urls.empty() ? "" : ",") + server.url(path);
            text += std::string(i ? ", " : "") + "{\"zhang\": " + std::to_string(scores[i].second.size()) +
                    ", \"geming\": \"" + scores[i].first + "\", \"url\": \"" + urls + "\"}";
        }
        return text + "]}";
    }
    // A package picture's bytes, served as a page (their sizes tell the pages apart).
    std::string picture(const std::string& name) { return readFile(fs::path(PIANO_ASSETS_DIR) / name); }

    // Tests append file names straight to this, so they rely on the path ending in a separator.
    std::string writable() { return harness.engine().files().writablePath(); }
    // The files of the writable folder but the key-value store's own.
    std::set<std::string> writableFiles() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(writable())) {
            std::string name = entry.path().filename().string();
            // Matching the prefix also drops companion files whose names start the same way, such
            // as a journal beside the database.
            if (name.rfind("store.sqlite", 0) != 0) names.insert(name);
        }
        return names;
    }

    // The menu's score-library button, then the 2.0 s until the list is built.
    void openList() {
        // The menu must be the running scene, so a test that is on the list has to go back before
        // calling this again. The ASSERT below ends only this helper, not the test that called it.
        harness.tap(675, 525);
        // 0.1 s of margin over the 2.0 s sequence. The frames on the way wait for background work,
        // so the index response is delivered during the wait.
        harness.runUntil(harness.director().time() + 2.1);
        ASSERT_EQ(harness.sceneName(), "SelectPuzi");
    }
    // Needs the list on screen and reads only the rows in sight. The title is the first child of
    // the cell's first child; "?" marks a row where that element is not a label.
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        auto* list = harness.screen<SelectPuzi>();
        for (int row : list->table()->visibleRows()) {
            auto cell = list->table()->rowViewAt(row);
            auto* label = dynamic_cast<engine::Label*>(cell->children().at(0)->children().at(0).get());
            titles.push_back(label ? label->text() : "?");
        }
        return titles;
    }
    // A tap on row `row` of the list, then the frame that delivers the page responses.
    void tapRow(int row) {
        // Row 0 reaches from y 660 down to 600, so its centre is 630, and row 2 is hit at 630 -
        // 120 = 510. This holds only while the list is not scrolled.
        harness.tap(640, 630 - 60 * float(row));
        // The tap itself already ran two frames; these two leave room for the responses and then
        // for the scene change they cause.
        harness.frame();
        harness.frame();
    }
    // The viewer's pages: the file and the picture size of each, in page order.
    std::vector<std::string> viewerPages() {
        // An entry reads like "one.png 1280x720", or "one.png none" when the box has no picture.
        // The viewer must be the running scene.
        std::vector<std::string> pages;
        auto* viewer = harness.screen<GamePuzi>();
        for (std::size_t i = 0; i < viewer->pages()->pageCount(); ++i) {
            auto page = viewer->pages()->pageAt(i);
            auto* box = dynamic_cast<engine::ImageBox*>(page->children().at(0).get());
            std::string size = box->picture() ? std::to_string(box->picture()->width()) + "x" +
                                                    std::to_string(box->picture()->height())
                                              : "none";
            pages.push_back(fs::path(box->file()).filename().string() + " " + size);
        }
        return pages;
    }

    // Guards the two members below, which both the server's handler and the test use.
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::vector<std::string> requested;
    // Declared after the data its handler uses and before the harness. Destruction runs in
    // reverse, so the engine with its transfers goes first, then the server, then the data.
    testing_http::LoopbackServer server;
    // Must come before the harness, which takes its path on construction and uses the folder until
    // it is destroyed.
    TestPackage package;
    Harness harness;
};

TEST_F(ScoreLibrary, FirstStartWithoutAServerGivesAnEmptyListAndBackWorks) {
    // Overrides the address set by the fixture with a port where nothing listens, so the index
    // request cannot connect.
    setScoreServerAddress("http://127.0.0.1:" + std::to_string(testing_http::LoopbackServer::closedPort()));
    harness.tap(675, 525);
    // The spinner turns over the menu while the sequence waits.
    bool spinnerShown = false;
    // The spinner has to be a direct child of the menu layer; z 1000 is what puts it over the
    // other elements.
    for (const auto& child : harness.screen<MainScene>()->children()) {
        auto* picture = dynamic_cast<engine::Picture*>(child.get());
        if (picture && picture->shownName() == "xuanzhuan1.png" && picture->z() == 1000) spinnerShown = true;
    }
    EXPECT_TRUE(spinnerShown);
    // The tap took two frames, about 0.03 s, so this stops about 1.93 s after the finger went
    // down, just short of the 2.0 s. The next step goes to about 2.13 s, just past it.
    harness.runUntil(harness.director().time() + 1.9);
    EXPECT_EQ(harness.sceneName(), "MainScene");
    harness.runUntil(harness.director().time() + 0.2);
    ASSERT_EQ(harness.sceneName(), "SelectPuzi");
    // No index was stored before and none arrived, so the list opens without rows instead of
    // keeping the menu up.
    EXPECT_EQ(harness.screen<SelectPuzi>()->table()->rowCount(), 0);
    EXPECT_FALSE(fs::exists(writable() + "jianpu.json"));
    harness.tap(1200, 680);
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "MainScene");
}

TEST_F(ScoreLibrary, TheIndexBecomesRowsFromTheTopAndAFailedOneKeepsTheOld) {
    std::string body = index({{"小星星", {"/p/xiaoxingxing.jpg"}},
                              {"茉莉花", {"/p/molihua-1.jpg", "/p/molihua-2.jpg"}},
                              {"欢乐颂", {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}}});
    serve("/korvel/image1.php", body);
    openList();
    // The stored file is the response body byte for byte, not a rewritten form of it.
    EXPECT_EQ(readFile(writable() + "jianpu.json"), body);
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"小星星", "茉莉花", "欢乐颂"}));
    auto* list = harness.screen<SelectPuzi>();
    // index() writes the number of paths as zhang, so the third score with its three pages gives
    // 3.
    EXPECT_EQ(list->scores().at(2)->zhang, 3);
    // Row 0 at the top of the table, every row 1222 x 60.
    auto row0 = list->table()->rowViewAt(0);
    EXPECT_FLOAT_EQ(row0->canvasBox().y1, 660);
    EXPECT_EQ(row0->contentSize(), (engine::Size{1222, 60}));

    // An error status with a body and a success with an empty body are both refused, and the index
    // stored earlier still fills the rows.
    for (Answer failing : {Answer{500, "oops"}, Answer{200, ""}}) {
        serve("/korvel/image1.php", failing);
        // Back to the menu first, since openList() starts from the menu's button.
        harness.tap(1200, 680);
        harness.frame();
        openList();
        EXPECT_EQ(readFile(writable() + "jianpu.json"), body);
        EXPECT_EQ(rowTitles(), (std::vector<std::string>{"小星星", "茉莉花", "欢乐颂"}));
    }
    // The exact set also shows that the failed downloads left no partial or temporary file behind.
    EXPECT_EQ(writableFiles(), (std::set<std::string>{"jianpu.json"}));

    // An index that arrives while the list is up is stored but shown only when the list is rebuilt.
    engine::HttpResponse late;
    late.succeeded = true;
    late.statusCode = 200;
    late.body = index({{"新曲", {"/p/new.jpg"}}});
    // The callback is called directly with a hand-made response, which puts its arrival after the
    // rows were built without depending on network timing.
    SelectPuzi::onGetFinished(harness.engine().http(), late);
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"小星星", "茉莉花", "欢乐颂"}));
    harness.tap(1200, 680);
    harness.frame();
    // With the request failing, the new title can only come from the file that the late response
    // wrote.
    serve("/korvel/image1.php", Answer{404, ""});
    openList();
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"新曲"}));
}

// The three package pictures differ in size and are served in a different order for each score, so
// a swapped or repeated page shows up in the "name size" text.
TEST_F(ScoreLibrary, OneTwoAndThreePageScoresOpenTheViewerWithTheirPagesInOrder) {
    serve("/p/one.jpg", picture("bg1.png"));
    serve("/p/two-1.jpg", picture("cell.png"));
    serve("/p/two-2.jpg", picture("back.png"));
    serve("/q/three-1.jpg", picture("back.png"));
    serve("/q/three-2.jpg", picture("bg1.png"));
    serve("/q/three-3.jpg", picture("cell.png"));
    serve("/korvel/image1.php", index({{"一页", {"/p/one.jpg"}},
                                       {"两页", {"/p/two-1.jpg", "/p/two-2.jpg"}},
                                       {"三页", {"/q/three-1.jpg", "/q/three-2.jpg", "/q/three-3.jpg"}}}));
    struct Case {
        int row;
        std::vector<std::string> pages;
    };
    // The expected names end in .png although the URLs end in .jpg: the local file name takes
    // another extension, while the bytes are those the server sent.
    const Case cases[] = {
        {0, {"one.png 1280x720"}},
        {1, {"two-1.png 1200x54", "two-2.png 80x80"}},
        {2, {"three-1.png 80x80", "three-2.png 1280x720", "three-3.png 1200x54"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        openList();
        tapRow(c.row);
        ASSERT_EQ(harness.sceneName(), "GamePuzi");
        EXPECT_EQ(zhangshu, int(c.pages.size()));
        EXPECT_EQ(viewerPages(), c.pages);
        // An entry of quputupian is a full path. Cutting "two-1.png 1200x54" at the space leaves
        // "two-1.png", which is appended to the writable folder.
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(quputupian[i], writable() + c.pages[i].substr(0, c.pages[i].find(' ')));
        // The list button's press animation, then the list again.
        harness.tap(1180, 665);
        harness.runUntil(harness.director().time() + 0.25);
        ASSERT_EQ(harness.sceneName(), "SelectPuzi");
        // Leaves the list for the menu, where openList() of the next case begins.
        harness.tap(1200, 680);
        harness.frame();
    }
}

TEST_F(ScoreLibrary, PageUrlsAndFileNames) {
    struct Case {
        const char* what;
        std::vector<std::string> paths;  // as listed in the index
        std::string url;                 // the url text, when not the paths joined
        std::vector<std::string> files;  // quputupian, as file names
    };
    // A trailing .jpg is swapped for .png, so "p.jpg" becomes "p.png", while "page.jpeg" has none
    // and becomes "page.jpeg.png". For one page the url text is not split, so "x,y.jpg" stays a
    // single request.
    const Case cases[] = {
        {"shared base names share one file", {"/a/p.jpg", "/b/p.jpg"}, "", {"p.png", "p.png"}},
        {"a URL without .jpg keeps its whole last segment", {"/a/page.jpeg"}, "", {"page.jpeg.png"}},
        {"a one-page URL with a comma is requested whole", {"/a/x,y.jpg"}, "", {"x,y.png"}},
    };
    serve("/a/p.jpg", picture("back.png"));
    serve("/b/p.jpg", picture("cell.png"));
    serve("/a/page.jpeg", picture("back.png"));
    serve("/a/x,y.jpg", picture("back.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve("/korvel/image1.php", index({{"t", c.paths}}));
        openList();
        // Taken after the list is open, so the index request is not counted among the page
        // requests.
        std::size_t before = requests().size();
        tapRow(0);
        ASSERT_EQ(harness.sceneName(), "GamePuzi");
        std::vector<std::string> all = requests();
        std::vector<std::string> sent(all.begin() + long(before), all.end());
        // Compares order and number: two pages that share a file name are still requested
        // separately.
        EXPECT_EQ(sent, c.paths);
        std::vector<std::string> files;
        for (const auto& path : quputupian) {
            // parent_path() of the writable path only drops its final separator, so this checks
            // that the file lies directly in that folder.
            EXPECT_EQ(fs::path(path).parent_path(), fs::path(writable()).parent_path());
            files.push_back(fs::path(path).filename().string());
        }
        EXPECT_EQ(files, c.files);
        harness.tap(1180, 665);
        harness.runUntil(harness.director().time() + 0.25);
        harness.tap(1200, 680);
        harness.frame();
    }
    // The later of two pages of one name is the one kept.
    EXPECT_EQ(readFile(writable() + "p.png"), picture("cell.png"));
}

TEST_F(ScoreLibrary, AFailingSecondPageKeepsTheListAndATouchStartsAnew) {
    serve("/p/1.jpg", picture("back.png"));
    // Page 2 is listed but has no answer yet, so the server returns 404 for it.
    serve("/korvel/image1.php", index({{"两页", {"/p/1.jpg", "/p/2.jpg"}}}));
    openList();
    auto* list = harness.screen<SelectPuzi>();
    // While the pages are on their way the row turns a spinner.
    auto spinnerOnRow0 = [&] {
        // The row view is looked up on each call, so the check does not depend on the view that
        // was there before the download ended.
        auto cell = list->table()->rowViewAt(0);
        for (const auto& child : cell->children().at(0)->children()) {
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            if (picture && picture->shownName() == "xuanzhuan1.png") return true;
        }
        return false;
    };
    // Called directly because a tap runs frames, and those would deliver the responses before the
    // spinner could be seen.
    list->kaishigame(0);
    EXPECT_EQ(list->pendingRow(), 0);
    EXPECT_TRUE(spinnerOnRow0());
    // One frame is enough: it waits for the transfers and then delivers their results.
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "SelectPuzi");
    // The first page was stored and listed before the second one failed, and it stays listed.
    EXPECT_EQ(quputupian, (std::vector<std::string>{writable() + "1.png"}));
    // -1 means that no row is waiting, so a new touch is accepted.
    EXPECT_EQ(list->pendingRow(), -1);
    EXPECT_FALSE(spinnerOnRow0());
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"两页"}));
    // A short notice says so, and goes again.
    auto notice = [&] {
        for (const auto& child : list->children()) {
            auto* label = dynamic_cast<engine::Label*>(child.get());
            if (label && label->text().rfind("乐谱下载失败", 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(notice());
    harness.runUntil(harness.director().time() + 3);
    EXPECT_FALSE(notice());

    // The second attempt must begin with a cleared page list; a leftover entry from the first one
    // would show as a third page.
    serve("/p/2.jpg", picture("cell.png"));
    tapRow(0);
    ASSERT_EQ(harness.sceneName(), "GamePuzi");
    EXPECT_EQ(viewerPages(), (std::vector<std::string>{"1.png 80x80", "2.png 1200x54"}));
}

// The downloading row's spinner and "arrived/asked" label, and the notice over the list.
struct RowProgress {
    bool spinner = false;
    std::string pages;  // the label's text, "" without one
};
RowProgress progressOf(SelectPuzi& list, int row) {
    RowProgress found;
    auto cell = list.table()->rowViewAt(row);
    if (!cell) return found;
    for (const auto& child : cell->children().at(0)->children()) {
        if (child->name() == SelectPuzi::kSpinnerName) found.spinner = true;
        if (auto* label = dynamic_cast<engine::Label*>(child.get());
            label && child->name() == SelectPuzi::kProgressName)
            found.pages = label->text();
    }
    return found;
}
std::string noticeOf(SelectPuzi& list) {
    auto* label = dynamic_cast<engine::Label*>(list.childByName(SelectPuzi::kNoticeName).get());
    return label ? label->text() : "";
}

TEST_F(ScoreLibrary, AScoreOfMoreThanThreePagesStopsItsSpinnerOnceItsThreePagesAreInAndSaysWhy) {
    std::vector<std::string> paths;
    for (int k = 1; k <= 5; ++k) {
        paths.push_back("/five/" + std::to_string(k) + ".jpg");
        serve(paths.back(), picture("back.png"));
    }
    serve("/korvel/image1.php", index({{"五页", paths}}));
    openList();
    auto* list = harness.screen<SelectPuzi>();
    std::size_t before = requests().size();
    list->kaishigame(0);
    EXPECT_EQ(progressOf(*list, 0).spinner, true);
    EXPECT_EQ(progressOf(*list, 0).pages, "0/3");
    harness.frame();
    harness.frame();
    // The three pages the viewer could show were asked for and stored, as before; then the row
    // stops turning and the notice says why the score does not open.
    EXPECT_EQ(requests().size(), before + 3);
    EXPECT_EQ(quputupian.size(), 3u);
    EXPECT_EQ(harness.sceneName(), "SelectPuzi");
    EXPECT_EQ(list->pendingRow(), -1);
    EXPECT_FALSE(progressOf(*list, 0).spinner);
    EXPECT_EQ(progressOf(*list, 0).pages, "");
    EXPECT_EQ(noticeOf(*list), "这份乐谱有5页，只能打开三页以内的乐谱");
    harness.runUntil(harness.director().time() + 3);
    EXPECT_EQ(noticeOf(*list), "");
    // The list stays usable: a touch starts the selection again.
    tapRow(0);
    EXPECT_EQ(quputupian.size(), 3u);
    EXPECT_EQ(noticeOf(*list), "这份乐谱有5页，只能打开三页以内的乐谱");
}

TEST_F(ScoreLibrary, ARowShowsHowManyOfItsPagesHaveArrived) {
    // Nothing is served: the pages are handed in by hand first, then the real answers fail.
    serve("/korvel/image1.php", index({{"三页", {"/t/1.jpg", "/t/2.jpg", "/t/3.jpg"}}}));
    openList();
    auto* list = harness.screen<SelectPuzi>();
    list->kaishigame(0);
    EXPECT_EQ(progressOf(*list, 0).pages, "0/3");
    engine::HttpResponse page;
    page.succeeded = true;
    page.statusCode = 200;
    page.body = picture("back.png");
    list->onGetFinished1(harness.engine().http(), page);
    EXPECT_EQ(progressOf(*list, 0).pages, "1/3");
    list->onGetFinished2(harness.engine().http(), page);
    EXPECT_EQ(progressOf(*list, 0).pages, "2/3");
    EXPECT_TRUE(progressOf(*list, 0).spinner);
    harness.frame();
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "SelectPuzi");
    EXPECT_FALSE(progressOf(*list, 0).spinner);
    EXPECT_EQ(progressOf(*list, 0).pages, "");
    EXPECT_EQ(noticeOf(*list), "乐谱下载失败，请稍后再试");
}

TEST_F(ScoreLibrary, ScoresThatCannotBeShownWholeRequestNothing) {
    serve("/p/1.jpg", picture("back.png"));
    std::string one = server.url("/p/1.jpg");
    // The four rows have zero pages, a negative count, three pages with only two URLs, and neither
    // count nor URL. The first three name a page that the server does have, so a wrong request
    // would succeed and be noticed.
    serve("/korvel/image1.php", "{\"data\": [{\"zhang\": 0, \"geming\": \"零\", \"url\": \"" + one +
                                    "\"}, {\"zhang\": -3, \"url\": \"" + one +
                                    "\"}, {\"zhang\": 3, \"url\": \"" + one + "," + one +
                                    "\"}, {\"geming\": \"空\"}]}");
    openList();
    std::size_t before = requests().size();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        tapRow(row);
        EXPECT_EQ(harness.sceneName(), "SelectPuzi");
        EXPECT_TRUE(quputupian.empty());
    }
    EXPECT_EQ(requests().size(), before);
}

TEST_F(ScoreLibrary, StaleAndLateResponsesStoreNothing) {
    serve("/p/a1.jpg", picture("back.png"));
    serve("/p/a2.jpg", picture("back.png"));
    serve("/p/b.jpg", picture("cell.png"));
    serve("/korvel/image1.php", index({{"A", {"/p/a1.jpg", "/p/a2.jpg"}}, {"B", {"/p/b.jpg"}}}));
    openList();
    // A second row touched before the first one's pages came: only the second selection counts.
    harness.screen<SelectPuzi>()->kaishigame(0);
    // No frame runs between the two selections, so the first one's responses are still undelivered
    // when the second replaces it.
    harness.screen<SelectPuzi>()->kaishigame(1);
    harness.frame();
    harness.frame();
    ASSERT_EQ(harness.sceneName(), "GamePuzi");
    EXPECT_EQ(quputupian, (std::vector<std::string>{writable() + "b.png"}));
    // The server answered a1 with a good picture, so its absence comes from the dropped selection
    // and not from a failed transfer.
    EXPECT_FALSE(fs::exists(writable() + "a1.png"));

    // Pages that arrive after the list was left.
    harness.tap(1180, 665);
    harness.runUntil(harness.director().time() + 0.25);
    ASSERT_EQ(harness.sceneName(), "SelectPuzi");
    harness.screen<SelectPuzi>()->kaishigame(0);
    // Leaves before a frame can deliver the pages, so the responses come in when the list is no
    // longer the running screen.
    harness.screen<SelectPuzi>()->Tozhujiemian();
    harness.frame();
    harness.frame();
    EXPECT_EQ(harness.sceneName(), "MainScene");
    EXPECT_TRUE(quputupian.empty());
    // b.png is from the first half of the test; neither page of A was added to it.
    EXPECT_EQ(writableFiles(), (std::set<std::string>{"jianpu.json", "b.png"}));
}

// The list's index request stalls; the player leaves the list, the server recovers, and the list
// opened again shows its rows at once instead of queueing behind the stalled request until its
// read time-out.
TEST_F(ScoreLibrary, LeavingTheListCancelsItsStalledIndexRequest) {
    engine::HttpClient& http = harness.engine().http();
    http.overrideTimeouts(5, 120);
    serve("/korvel/image1.php", Answer{200, "", "", true});
    // Frames that do not wait for the stalled transfer, as a player's real clock does not.
    auto step = [this] { harness.director().frame(scenes::kFrame); };
    harness.director().touchBegan(0, {675, 525});
    step();
    harness.director().touchEnded(0, {675, 525});
    const double listAt = harness.director().time() + 2.1;
    while (harness.director().time() < listAt) step();
    ASSERT_EQ(harness.sceneName(), "SelectPuzi");
    EXPECT_EQ(http.outstanding(), 1);

    harness.screen<SelectPuzi>()->Tozhujiemian();
    step();
    step();
    ASSERT_EQ(harness.sceneName(), "MainScene");
    // Cancelled: the worker is free long before the 120 s read time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (http.outstanding() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(http.outstanding(), 0);

    serve("/p/a.jpg", picture("back.png"));
    serve("/korvel/image1.php", index({{"A", {"/p/a.jpg"}}}));
    openList();
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"A"}));
}

TEST_F(ScoreLibrary, TransferFaultsNeitherCrashNorHangNorWriteAFile) {
    // Frames wait for background work, so a stalled transfer holds up the test until it times out.
    // Short limits keep that wait small.
    harness.engine().http().overrideTimeouts(1, 1);
    struct Fault {
        const char* what;
        Answer answer;
        // When set, the closed port is used for both requests and the answer does not matter.
        bool down = false;
    };
    // The same fault is used for the index and for a page. In the loop case the page's answer
    // points back to its own path, so following it never reaches a body.
    const Fault faults[] = {
        {"server down", {}, true},
        {"404", Answer{404, "missing"}},
        {"500", Answer{500, "broken"}},
        {"stalls", Answer{200, "", "", true}},
        {"body over the cap", Answer{200, std::string(engine::HttpClient::kMaxBody + 1024, 'x')}},
        {"redirect to a file URL", Answer{302, "", "Location: file:///etc/passwd\r\n"}},
        {"redirect loop", Answer{302, "", "Location: /fault.jpg\r\n"}},
    };
    std::string closed = "http://127.0.0.1:" + std::to_string(testing_http::LoopbackServer::closedPort());
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // The index request meets the fault: no index is written.
        std::string base = f.down ? closed : server.url("");
        serve("/korvel/image1.php", f.answer);
        setScoreServerAddress(base);
        // Removes the index left by the previous round, so rows or a file seen afterwards could
        // only come from the faulty response. On the first round there is nothing to remove, which
        // is no error.
        fs::remove(writable() + "jianpu.json");
        openList();
        EXPECT_EQ(harness.screen<SelectPuzi>()->table()->rowCount(), 0);
        EXPECT_EQ(writableFiles(), std::set<std::string>{});
        // A page request meets it: nothing is stored, the list stays.
        serve("/fault.jpg", f.answer);
        std::string page = (f.down ? closed : server.url("")) + "/fault.jpg";
        std::string text = "{\"data\": [{\"zhang\": 1, \"geming\": \"坏\", \"url\": \"" + page + "\"}]}";
        // The index is written by hand because this round's download failed; the list needs a row
        // whose page meets the fault.
        ASSERT_TRUE(harness.engine().files().writeWritable(writable() + "jianpu.json", text));
        harness.tap(1200, 680);
        harness.frame();
        // A failing index request leaves the hand-written file in place. The address goes back to
        // the running server, but the page URL is absolute and still leads to the fault.
        serve("/korvel/image1.php", Answer{500, ""});
        setScoreServerAddress(server.url(""));
        openList();
        tapRow(0);
        EXPECT_EQ(harness.sceneName(), "SelectPuzi");
        EXPECT_TRUE(quputupian.empty());
        EXPECT_EQ(writableFiles(), std::set<std::string>{"jianpu.json"});
        // Each round has to end on the menu, since the next one opens the list from there.
        harness.tap(1200, 680);
        harness.frame();
    }
}

}  // namespace
