// Score list: the index file read into rows, the page download of a touched row with its stale and
// failure rules, and the index response handler.
#include "game/notation/select_puzi.h"

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/services/net/http_client.h"
#include "engine/services/store/files.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/score_server_address.h"
#include "game/app/screen_factory.h"
#include "game/app/session.h"
#include "game/notation/page_files.h"
#include "game/notation/score_index.h"

namespace {

// Runs before the success check in both response handlers, so failed answers are logged too. A
// response may carry no request; its type is then logged as -1.
void logResponse(const engine::HttpResponse& response) {
    logDebug("请求结果: -%ld-", response.statusCode);
    logDebug("RequestType = %d", response.request ? int(response.request->type()) : -1);
}

void logFailure(const engine::HttpResponse& response) {
    logDebug("response failed");
    logDebug("error buffer: %s", response.errorText.c_str());
}

// The strong reference behind the weak one that newIndexRequestOwner hands out. It lives outside
// the class because the request is sent before the list that follows it exists.
std::shared_ptr<const int> g_indexRequestOwner;

// "arrived / asked", the pages of a selection stored so far.
std::string progressText(std::size_t arrived, int asked) {
    return std::to_string(arrived) + "/" + std::to_string(asked);
}

// The notices of a selection that cannot open the viewer.
constexpr const char* kDownloadFailedNotice = "乐谱下载失败，请稍后再试";
// The wording names three pages, the most that pageRequestCount asks for; the two must change
// together.
std::string tooManyPagesNotice(int pages) {
    return "这份乐谱有" + std::to_string(pages) + "页，只能打开三页以内的乐谱";
}

}  // namespace

std::shared_ptr<SelectPuzi> SelectPuzi::create() {
    return createScreenLayer<SelectPuzi>();
}

std::shared_ptr<engine::Scene> SelectPuzi::createScene() {
    return createScreenScene<SelectPuzi>();
}

SelectPuzi::SelectPuzi() {
    setClassName("SelectPuzi");
}

SelectPuzi::~SelectPuzi() {
    g_indexRequestOwner.reset();
}

std::weak_ptr<const void> SelectPuzi::newIndexRequestOwner() {
    // The assignment lets go of the previous owner, so weak references from an earlier call
    // expire. The number held has no meaning; only the object's lifetime counts.
    g_indexRequestOwner = std::make_shared<const int>(0);
    return g_indexRequestOwner;
}

// Needs an object already held by a shared_ptr, since shared_from_this() is used below; it cannot
// be called from the constructor. A background or back button that cannot be made is left out and
// the list still opens.
bool SelectPuzi::init() {
    if (auto background = engine::Picture::create("bg1.png")) {
        background->setAnchorPoint({0, 0});
        background->setPosition(0, 0);
        addChild(background, 0);
    }
    if (auto back = engine::Button::create("back.png", "back.png")) {
        back->setPosition(1200, 680);
        back->setClickHandler([this](engine::Button&) { Tozhujiemian(); });
        addChild(back, 100);
        backButton = back;
    }

    // Must come before reloadData(): the table's questions about rows are answered from scoreMap.
    loadJsondata();

    scoreTable = engine::TableView::create(kTableSize);
    scoreTable->setPosition(0, 30);
    scoreTable->setContentOffset(0, false);  // the list starts at its top
    auto self = std::static_pointer_cast<SelectPuzi>(shared_from_this());
    scoreTable->setDataSource(std::static_pointer_cast<engine::TableDataSource>(self));
    scoreTable->setDelegate(std::static_pointer_cast<engine::TableDelegate>(self));
    scoreTable->reloadData();
    addChild(scoreTable, 0);
    return true;
}

// Each step accepts the empty result of the one before: a text that does not parse leaves a null
// root, that gives a null array, and that gives no records, so the list opens without rows.
void SelectPuzi::loadJsondata() {
    const engine::Files& files = engine::Engine::get().files();
    std::string text = files.read(files.writablePath() + kIndexFileName);
    parseScoreIndex(text, indexRoot);
    scoreArray = scoreArrayOf(indexRoot);
    scoreMap = scoreRecordsOf(scoreArray);
}

// Touches nothing but the file. A list that is already built keeps its rows, and the new index
// shows when the next list is built. Every early return leaves the stored file as it was.
void SelectPuzi::onGetFinished(engine::HttpClient& /*client*/, const engine::HttpResponse& response) {
    logResponse(response);
    if (!response.succeeded) {
        logFailure(response);
        return;
    }
    // An empty answer is no index: the list keeps the last one.
    if (response.body.empty()) {
        logDebug("score index response is empty: the stored index is kept");
        return;
    }
    const engine::Files& files = engine::Engine::get().files();
    if (!files.writeWritable(files.writablePath() + kIndexFileName, response.body))
        logDebug("score index not stored: %s cannot be written", kIndexFileName);
}

// --- the table -------------------------------------------------------------------------------

int SelectPuzi::rowCount(engine::TableView&) {
    // The keys of scoreMap run from 0 without gaps, one per index element, even for malformed
    // ones. The size is therefore the row count, and a row number is also its key.
    return int(scoreMap.size());
}

engine::Size SelectPuzi::rowSize(engine::TableView&, int) {
    return kRowSize;
}

std::shared_ptr<engine::Node> SelectPuzi::rowView(engine::TableView&, int row) {
    logDebug("cell %d", row);
    auto cell = engine::Node::create();
    auto picture = engine::Picture::create("cell.png");
    // A picture without data stands in when "cell.png" cannot be loaded, so the row still has a
    // node to carry its title and progress.
    if (!picture) picture = engine::Picture::create(std::shared_ptr<engine::PictureData>());
    picture->setAnchorPoint({0, 0});
    picture->setPosition(30, 0);

    auto found = scoreMap.find(row);
    std::string title = found != scoreMap.end() ? found->second->geming : std::string();
    auto label = engine::Label::create(title, "", 12);
    label->setAlignment(engine::TextAlign::Center);
    label->setVerticalAlignment(engine::VerticalAlign::Top);
    label->setScale(2);
    engine::Size cellPicture = picture->contentSize();
    label->setPosition(cellPicture.width / 2 - 80, cellPicture.height / 2);
    picture->addChild(label);
    // The picture has to stay the cell's first child: markRow() finds it again through
    // children().front().
    cell->addChild(picture);

    // A row built while its pages are downloading, for instance after scrolling back into sight,
    // gets a new spinner and the current count; rowSpinner_ and rowProgress_ then point to these.
    if (row == pendingRow_) addRowProgress(*picture);
    return cell;
}

void SelectPuzi::rowTouched(engine::TableView&, int row) {
    logDebug("This is number %zd", static_cast<ssize_t>(row));
    kaishigame(row);
}

// --- the page download -------------------------------------------------------------------------

void SelectPuzi::kaishigame(int index) {
    auto found = scoreMap.find(index);
    // A row without a record is ignored before any state changes, so a download under way carries
    // on.
    if (found == scoreMap.end()) return;
    const Goods& goods = *found->second;
    zhangshu = goods.zhang;
    pageUrls = pageUrlsOf(goods);
    logDebug("%s", goods.url.c_str());
    logDebug("%d", zhangshu);
    logDebug("%zu", pageUrls.size());
    // Emptied before markRow(), whose label shows its size, and before any new page arrives: paths
    // left from another score would count towards this one's total.
    quputupian.clear();

    // Whatever an earlier touch still has on its way belongs to a selection that is over.
    ++selection_;
    std::string why;
    int requests = pageRequestCount(zhangshu, pageUrls.size(), &why);
    // By now selection_ has moved on, so a refused score still ends the earlier download, and its
    // row loses the spinner here.
    if (requests == 0) {
        logDebug("score %d not requested: %s", index, why.c_str());
        markRow(-1);
        return;
    }
    // Set before markRow(), because the label is written from it: a two-page score starts at
    // "0/2", a five-page score at "0/3".
    pagesAsked_ = requests;
    markRow(index);
    // Pages count from 1 and URLs from 0. The index stays in range because pageRequestCount() has
    // refused lists shorter than the number of requests.
    for (int k = 1; k <= requests; ++k)
        sendPageRequest(PageRequest{k, pageUrls[std::size_t(k - 1)], selection_});
}

void SelectPuzi::sendPageRequest(const PageRequest& page) {
    engine::HttpClient& client = engine::Engine::get().http();
    auto request = engine::HttpRequest::create();
    request->setType(engine::HttpRequestType::Get);
    // The resolved address serves the request alone; onPageFinished() takes the file name from the
    // URL as the index lists it.
    request->setUrl(pageRequestUrl(scoreIndexUrl(), page.url));
    request->setData(kRequestData);
    request->setTag("gettile");
    // Bound to this list: a response that comes after the list was left is dropped unrun.
    request->setOwner(std::static_pointer_cast<const engine::Node>(shared_from_this()));
    // Each handler holds its own copy of `page`, with the selection number from the time of
    // sending. If one row is touched as selection 4 and another as 5, a late answer for the first
    // still carries 4, differs from selection_ and is logged without being stored. The default
    // case is page 3, as no more than three are requested.
    switch (page.page) {
        case 1:
            request->setHandler([this, page](engine::HttpClient& c, const engine::HttpResponse& r) {
                if (page.selection == selection_)
                    onGetFinished1(c, r);
                else
                    logDebug("page %d of an earlier selection ignored", page.page);
            });
            break;
        case 2:
            request->setHandler([this, page](engine::HttpClient& c, const engine::HttpResponse& r) {
                if (page.selection == selection_)
                    onGetFinished2(c, r);
                else
                    logDebug("page %d of an earlier selection ignored", page.page);
            });
            break;
        default:
            request->setHandler([this, page](engine::HttpClient& c, const engine::HttpResponse& r) {
                if (page.selection == selection_)
                    onGetFinished3(c, r);
                else
                    logDebug("page %d of an earlier selection ignored", page.page);
            });
            break;
    }
    client.setConnectTimeout(kConnectTimeout);
    client.setReadTimeout(kReadTimeout);
    client.send(std::move(request));
}

// Builds the request record again from the current members. That matches what was sent, because
// the handler has just compared selections, and pageUrls changes only in kaishigame(), together
// with selection_. The size check gives an empty URL instead of reading past the end.
void SelectPuzi::onGetFinished1(engine::HttpClient&, const engine::HttpResponse& response) {
    onPageFinished(PageRequest{1, pageUrls.size() > 0 ? pageUrls[0] : std::string(), selection_}, response);
}

void SelectPuzi::onGetFinished2(engine::HttpClient&, const engine::HttpResponse& response) {
    onPageFinished(PageRequest{2, pageUrls.size() > 1 ? pageUrls[1] : std::string(), selection_}, response);
}

void SelectPuzi::onGetFinished3(engine::HttpClient&, const engine::HttpResponse& response) {
    onPageFinished(PageRequest{3, pageUrls.size() > 2 ? pageUrls[2] : std::string(), selection_}, response);
}

// A page counts only after it has arrived, has a body and is written to disk; a failure at any of
// these steps ends the selection with the same notice.
void SelectPuzi::onPageFinished(const PageRequest& page, const engine::HttpResponse& response) {
    logResponse(response);
    if (!response.succeeded) {
        logFailure(response);
        // selection_ is left as it is, so answers for the other pages are still stored. With one
        // page missing, their number cannot reach the total that Tojinrujianpu() waits for.
        selectionFailed("a page could not be downloaded", kDownloadFailedNotice);
        return;
    }
    if (response.body.empty()) {
        logDebug("page %d is empty: not stored", page.page);
        selectionFailed("a page came empty", kDownloadFailedNotice);
        return;
    }
    const engine::Files& files = engine::Engine::get().files();
    std::string path = files.writablePath() + pageFileName(page.url);
    logDebug("Path:%s", path.c_str());
    if (!files.writeWritable(path, response.body)) {
        logDebug("page %d not stored: %s cannot be written", page.page, path.c_str());
        selectionFailed("a page could not be stored", kDownloadFailedNotice);
        return;
    }
    // Added after the write has succeeded, so the size is the number of pages on disk, which both
    // the label and Tojinrujianpu() use.
    quputupian.push_back(path);
    logDebug("quputupian:%lu", static_cast<unsigned long>(quputupian.size()));
    // The label may be gone if its row's view was dropped. The count is not lost, since
    // addRowProgress() reads it afresh when the row is built again.
    if (auto progress = rowProgress_.lock()) progress->setText(progressText(quputupian.size(), pagesAsked_));
    Tojinrujianpu();
}

// Called after every stored page and does nothing until the last one. With 2 pages, the first
// leaves the size at 1 and the second opens the viewer. With 5 pages, 3 are asked for, so the size
// stops at 3 and the second branch ends the selection.
void SelectPuzi::Tojinrujianpu() {
    logDebug("%zu", quputupian.size());
    if (zhangshu <= 0) return;
    if (quputupian.size() == std::size_t(zhangshu)) {
        markRow(-1);
        switchTo(Screen::ScoreViewer);
    } else if (quputupian.size() == std::size_t(pagesAsked_) && zhangshu > pagesAsked_) {
        // Every page asked for is in, and the viewer shows no more than three: the score stays shut.
        selectionFailed("the score has more pages than the viewer shows", tooManyPagesNotice(zhangshu));
    }
}

void SelectPuzi::selectionFailed(const char* why, const std::string& text) {
    logDebug("score not opened: %s", why);
    // Clears pendingRow_ as well, so a row built later does not bring the spinner back.
    markRow(-1);
    auto notice = engine::Label::create(text, "", 24);
    notice->setTextColor(engine::Color{255, 236, 200, 255});
    notice->setPosition(640, 14);
    notice->setName(kNoticeName);
    // Drawn above the back button, which is at 100, and the table at 0.
    addChild(notice, 101);
    // Each notice carries its own timer and removes itself. The callback works on the node it is
    // given and holds no pointer to the list.
    notice->runAction(engine::sequence(engine::delay(2.5),
                                       engine::callWithNode([](engine::Node& n) { n.removeFromParent(); })));
}

// Moves the mark from one row to another: the old nodes go first, then pendingRow_ changes, then
// the new row is marked if it has a view. The pointers are weak because the row's picture owns
// these nodes and they may have gone with it.
void SelectPuzi::markRow(int row) {
    if (auto spinner = rowSpinner_.lock()) spinner->removeFromParent();
    if (auto progress = rowProgress_.lock()) progress->removeFromParent();
    rowSpinner_.reset();
    rowProgress_.reset();
    pendingRow_ = row;
    // With -1 the work is finished once the old mark is gone. The table is null until init() has
    // made it.
    if (row < 0 || !scoreTable) return;
    // The row in sight gets its spinner now; one that scrolls into sight later gets it when built.
    auto view = scoreTable->rowViewAt(row);
    if (view && !view->children().empty()) addRowProgress(*view->children().front());
}

void SelectPuzi::addRowProgress(engine::Node& rowPicture) {
    // A small spinner turning at the right end of the row's picture, the pages arrived beside it.
    engine::Size size = rowPicture.contentSize();
    // Without its picture the spinner is left out, and the page count below still shows the
    // progress.
    if (auto spinner = engine::Picture::create("xuanzhuan1.png")) {
        spinner->setScale(0.5f);
        spinner->setPosition(size.width - 40, size.height / 2);
        // Each repeat is a full turn, so the picture ends where it began and the motion has no
        // jump.
        spinner->runAction(engine::repeatForever(engine::rotateBy(2.0, 360)));
        spinner->setName(kSpinnerName);
        rowPicture.addChild(spinner, 1);
        rowSpinner_ = spinner;
    }
    auto progress = engine::Label::create(progressText(quputupian.size(), pagesAsked_), "", 20);
    // Anchored at its right edge, so a longer text grows to the left, away from the spinner: the
    // edge stays at 75 from the picture's right end, the spinner's centre at 40.
    progress->setAnchorPoint({1, 0.5f});
    progress->setPosition(size.width - 75, size.height / 2);
    progress->setName(kProgressName);
    rowPicture.addChild(progress, 1);
    rowProgress_ = progress;
}

void SelectPuzi::Tozhujiemian() {
    switchTo(Screen::Menu);
}

// Gives the button itself, so the key acts through the same click handler as a touch. The result
// is null for other keys, and also when init() could not make the button.
std::shared_ptr<engine::Node> SelectPuzi::keyTarget(const engine::KeyPress& press) {
    return press.key == kBackKey ? backButton : nullptr;
}
