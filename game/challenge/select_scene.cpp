// The song list screen: its pictures and buttons, the category lists it reads, and the row views
// it fills (from the key-value store) for the table as rows come into sight.
#include "game/challenge/select_scene.h"

#include <algorithm>
#include <iterator>

#include "engine/core/actions.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/services/store/files.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "engine/ui/widget.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/screen_factory.h"
#include "game/app/session.h"
#include "game/app/song_file_chooser.h"
#include "game/challenge/my_songs.h"
#include "game/challenge/practice_sheet.h"
#include "game/challenge/run_history.h"
#include "game/challenge/run_session.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_history.h"
#include "game/challenge/song_list.h"

namespace {
// Builds the song list screen and keeps its rows in step with the chosen category. The session
// value leixing names the category's list file; reading that file fills several vectors with one
// entry per line, and the table asks for rows by index into them. Row views are reused, so their
// buttons carry the current index as a tag, and a tap finds its song through that tag. The vectors
// must therefore be refilled before the table reloads. Starting a song puts its path and name in
// session values and then switches to the play screen.
constexpr const char* kLabelFont = "fonts/Marker Felt.ttf";
constexpr float kLabelSize = 30;
const engine::Color kYellow{255, 255, 0, 255};
const engine::Color kGreen{0, 255, 0, 255};
const engine::Color kWhite{255, 255, 255, 255};
constexpr engine::Size kRowSize{500, 80};
// The category buttons' heights, top to bottom, in the order of categoryLists().
constexpr float kCategoryY[] = {460, 380, 300, 220, 140, 60};

// The five package lists and the player's own.
std::vector<std::string> categoryLists() {
    std::vector<std::string> lists = songListFiles();
    // The player's list comes last and so takes the last button picture and the lowest height. A
    // further list would need an entry in kCategoryY as well, or it would get no button.
    lists.push_back(kMySongsList);
    return lists;
}
constexpr int kOverlayDepth = 500;  // the practice sheet and the history lie over everything

// The band of the import notice that opens the host's file chooser when tapped (where the host has
// one): a touch that begins and ends on it.
class ChooserTap : public engine::Widget {
public:
    const char* kind() const override { return "Widget"; }
    bool onTouchBegan(const engine::Touch&) override { return true; }
    void onTouchEnded(const engine::Touch&) override { openSongFileChooser(); }
};
constexpr engine::Size kChooserTapSize{960, 40};

// A picture placed with its lower-left corner at (x, y).
void addCornerPicture(engine::Node& parent, const char* file, float x, float y) {
    // A picture that cannot be created is left out, and the rest of the screen is still built.
    if (auto picture = engine::Picture::create(file)) {
        picture->setAnchorPoint({0, 0});
        picture->setPosition(x, y);
        parent.addChild(picture);
    }
}

// The tag is the label's only handle: rowView looks it up by that number when it fills a reused
// row.
std::shared_ptr<engine::Label> rowLabel(const char* text, const std::string& font, engine::Color color,
                                        int tag) {
    auto label = engine::Label::create(text, font, kLabelSize);
    label->setTextColor(color);
    label->setTag(tag);
    return label;
}
}  // namespace

std::shared_ptr<SelectScene> SelectScene::create() {
    return createScreenLayer<SelectScene>();
}

std::shared_ptr<engine::Scene> SelectScene::createScene() {
    return createScreenScene<SelectScene>();
}

SelectScene::SelectScene() {
    setClassName("SelectScene");
}

bool SelectScene::init() {
    addCornerPicture(*this, "wutai.png", 0, 0);
    addCornerPicture(*this, "toulan.png", 0, 620);
    if (auto title = engine::Picture::create("musicnamebg.png")) {
        title->setPosition(640, 680);
        addChild(title);
    }
    if (auto back = engine::Button::create("back2.png", "back22.png")) {
        back->setPosition(1180, 680);
        back->setClickHandler([](engine::Button&) { switchTo(Screen::Menu); });
        addChild(back);
        backButton = back;
    }
    if (auto listBackground = engine::Picture::create("MusicListBg.png")) {
        listBackground->setPosition(792, 310);
        listBackground->setScale(1.2f, 1.0f);
        addChild(listBackground);
    }
    if (auto panel = engine::Picture::create("BtnPanelBg.png")) {
        panel->setPosition(250, 293);
        panel->setScale(1.1f, 1.05f);
        addChild(panel);
    }

    // The category of the song just played (the play scene and the result screen leave `leixing`
    // as it was), else the first one, popular music: the main menu starts the mode there.
    const std::vector<std::string> files = categoryLists();
    // The front element exists even if there were no package lists, since categoryLists always
    // appends the player's own.
    if (std::find(files.begin(), files.end(), leixing) == files.end()) leixing = files.front();
    // Fills the vectors before the table is created below, because rowCount and rowView read them.
    qiegequpu();

    // Pictures are numbered from 1 while the index starts at 0: list 0 gets "fenleibtn1.png" at
    // height 460.
    for (std::size_t i = 0; i < files.size() && i < std::size(kCategoryY); ++i) {
        std::string picture = "fenleibtn" + std::to_string(i + 1) + ".png";
        auto button = engine::Button::create(picture, picture);
        if (!button) continue;
        button->setScale(1.3f);
        button->setPosition(250, kCategoryY[i]);
        if (files[i] == kMySongsList) button->setName(kMySongsName);
        // A copy for the handler to capture, as `files` is gone once init returns.
        std::string listFile = files[i];
        button->setClickHandler([this, listFile](engine::Button&) { chooseCategory(listFile); });
        addChild(button);
    }
    if (auto marker = engine::Picture::create("fenleixuanzhong.png")) {
        marker->setScale(1.3f);
        marker->setName(kChosenCategoryName);
        addChild(marker);
        // Must be set before the next call, which does nothing while the member is null.
        chosenMarker = marker;
        markChosenCategory();
    }

    auto table = engine::TableView::create({750, 480});
    table->setPosition(420, 70);  // its lower-left corner
    // Works here but would not in the constructor: shared_from_this needs an object that a
    // shared_ptr already owns.
    auto self = std::dynamic_pointer_cast<SelectScene>(shared_from_this());
    table->setDataSource(self);
    table->setDelegate(self);
    addChild(table);
    songTable = table;
    table->reloadData();

    // What an import just did, or how to add a song while the player's list is empty.
    auto notice = engine::Label::create("", "", kNoticeSize);
    notice->setName(kNoticeName);
    notice->setPosition(640, 588);
    addChild(notice);
    noticeLabel = notice;
    // Without a host chooser chooserTap stays null, and showEmptyHint takes that as the sign to
    // use its other wording.
    if (hasSongFileChooser()) {
        auto tap = std::make_shared<ChooserTap>();
        tap->setName(kChooserName);
        tap->setContentSize(kChooserTapSize);
        tap->setAnchorPoint({0.5f, 0.5f});
        tap->setPosition(640, 588);
        addChild(tap);
        chooserTap = tap;
    }
    // The notice is shown once: the global is cleared so a later visit does not repeat it, and
    // shownImport keeps the showEmptyHint call below from overwriting the text.
    if (!importNotice.empty()) {
        notice->setText(importNotice);
        importNotice.clear();
        shownImport = true;
    }
    showEmptyHint();
    return true;
}

// Picks the text of the notice line. An import message stays until a category is chosen. With a
// chooser the hint stands on the player's list even when it holds songs; without one it appears
// only while that list is empty.
void SelectScene::showEmptyHint() {
    // The chooser is offered on the player's own list alone, empty or not.
    if (chooserTap) chooserTap->setVisible(leixing == kMySongsList);
    // Returns only after the tap band is updated, so the band follows the category even while an
    // import message is up.
    if (!noticeLabel || shownImport) return;
    if (chooserTap) {
        noticeLabel->setText(leixing == kMySongsList ? "把 .mid 文件拖到页面上，或点这里选择文件导入乐曲"
                                                     : "");
        return;
    }
    const bool empty = leixing == kMySongsList && listLines.empty();
    noticeLabel->setText(empty ? "把 .mid 文件拖到窗口上，或用 pianogame --import 文件.mid 导入乐曲" : "");
}

// The order matters: leixing is set first because the calls after it read it, shownImport is
// cleared before the hint is chosen, and the table reloads last, when the new rows are in place.
void SelectScene::chooseCategory(const std::string& listFile) {
    leixing = listFile;
    qiegequpu();
    markChosenCategory();
    shownImport = false;
    showEmptyHint();
    if (auto table = songTable.lock()) table->reloadData();
}

void SelectScene::markChosenCategory() {
    if (!chosenMarker) return;
    const std::vector<std::string> files = categoryLists();
    // A list that is not found gives the index files.size(). With six lists that is 6, which is
    // not below the six heights, so the marker keeps its place and is hidden.
    const auto at = std::size_t(std::find(files.begin(), files.end(), leixing) - files.begin());
    // The ring's pointer reaches past the button's right end, towards the list.
    if (at < std::size(kCategoryY)) chosenMarker->setPosition(258, kCategoryY[at]);
    chosenMarker->setVisible(at < std::size(kCategoryY));
}

// Reads the list file of leixing and rebuilds the row data. Each line adds one entry to every
// vector, even when a field parses as empty, so index i means the same song in all of them and
// matches rowCount. The best scores are looked up here once per song, not each time a row scrolls
// into sight, and so stay as they are until the list is read again.
void SelectScene::qiegequpu() {
    listText = songListText(engine::Engine::get().files(), leixing);
    listLines = songListLines(listText);
    logDebug("song list %s: %zu lines", leixing.c_str(), listLines.size());
    songNames.clear();
    songLevels.clear();
    songPaths.clear();
    songBests.clear();
    engine::KeyValueStore& store = engine::Engine::get().store();
    for (const std::string& line : listLines) {
        SongLine song = parseSongLine(line);
        parsedPath = song.path;
        parsedName = song.name;
        parsedLevel = song.level;
        songNames.push_back(parsedName);
        songPaths.push_back(parsedPath);
        songLevels.push_back(parsedLevel);
        const std::optional<int> best = bestChallengeScore(store, parsedName);
        // Tests whether there is a best, not its value: a best of 0 shows "最佳 0", while a song
        // without a challenge run shows nothing.
        songBests.push_back(best ? "最佳 " + std::to_string(*best) : std::string());
        logDebug("song %s: score %s, level %s", parsedName.c_str(), parsedPath.c_str(), parsedLevel.c_str());
    }
}

int SelectScene::rowCount(engine::TableView&) {
    return static_cast<int>(listLines.size());
}

engine::Size SelectScene::rowSize(engine::TableView&, int) {
    return kRowSize;
}

// Builds a row with placeholder texts and no song of its own. Whatever depends on the song is set
// by rowView through tags and names, so a widget added here that differs between songs needs a
// line there too.
std::shared_ptr<engine::Node> SelectScene::makeRowView() {
    auto row = engine::Node::create();
    engine::Size cell{};
    if (auto picture = engine::Picture::create("cell.png")) {
        // The picture's size is taken before it is scaled; the name and the number are placed from
        // half of it, the number 50 to the left of the name.
        cell = picture->contentSize();
        picture->setScale(0.51f, 1.5f);
        picture->setAnchorPoint({0, 0});
        picture->setPosition(60, 0);
        row->addChild(picture);
    }
    auto level = rowLabel("lv 1", kLabelFont, kYellow, kLevelTag);
    level->setPosition(550, 45);
    row->addChild(level);
    auto score = rowLabel(" ", kLabelFont, kYellow, kScoreTag);
    score->setPosition(480, 45);
    row->addChild(score);
    auto lock = engine::Picture::create("chushigood.png");
    // An empty picture stands in when the first file cannot be loaded, so the calls below have an
    // object to work on.
    if (!lock) lock = engine::Picture::create(std::shared_ptr<engine::PictureData>());
    lock->setFile("lock_red.png");
    lock->setTag(kLockTag);
    lock->setPosition(480, 45);
    row->addChild(lock);
    // A locked row's button is greyed, with a lock of its own, so it does not look like one that works.
    if (auto start = engine::Button::create("start.png", "start1.png", "start_locked.png")) {
        start->setScale(1.4f);
        start->setName(kStartName);
        start->setPosition(630, 45);
        // The touch phase is ignored, so jinruyouxi runs for whichever phases the button reports,
        // unlike the practice button, which uses a click handler.
        start->setTouchHandler(
            [this](engine::Button& sender, engine::TouchPhase, const engine::Touch&) { jinruyouxi(sender); });
        row->addChild(start);
    }
    auto best = engine::Label::create("", "", 18);
    best->setTextColor({150, 210, 255, 255});
    best->setTag(kBestTag);
    best->setPosition(405, 45);
    row->addChild(best);
    if (auto practice = engine::Button::create("lan.png", "lan.png")) {
        practice->setName(kPracticeName);
        practice->setScale(0.72f);
        practice->setPosition(718, 45);
        // The tag is read at the moment of the click. Capturing an index here would open the wrong
        // song once the row view is reused.
        practice->setClickHandler([this](engine::Button& sender) { openPractice(sender.tag()); });
        row->addChild(practice);
        auto caption = engine::Label::create("练习", "", 18);
        caption->setTextColor({40, 60, 120, 255});
        caption->setPosition(718, 45);
        row->addChild(caption);
    }
    auto name = rowLabel("", "", kWhite, kNameTag);
    name->setAnchorPoint({0, 0});
    name->setPosition(cell.width / 2 - 470, cell.height / 2 - 5);
    row->addChild(name);
    auto number = rowLabel("", "", kGreen, kNumberTag);
    number->setAnchorPoint({0, 0});
    number->setPosition(cell.width / 2 - 520, cell.height / 2 - 5);
    row->addChild(number);
    return row;
}

// Fills a new or reused row view for song i. A reused one still shows its former song, so texts,
// tags, lock and button state are all written again, with empty texts where there is no value.
std::shared_ptr<engine::Node> SelectScene::rowView(engine::TableView& table, int i) {
    std::shared_ptr<engine::Node> row = table.reusableRowView();
    if (!row) row = makeRowView();
    // A negative index turns into a huge one and fails the bounds checks below.
    auto at = static_cast<std::size_t>(i);
    // The two arms differ in kind, so the result is a temporary string that the const reference
    // keeps alive to the end of the method.
    const std::string& name = at < songNames.size() ? songNames[at] : std::string();
    auto nameLabel = row->childByTagAs<engine::Label>(kNameTag);
    auto numberLabel = row->childByTagAs<engine::Label>(kNumberTag);
    auto levelLabel = row->childByTagAs<engine::Label>(kLevelTag);
    auto scoreLabel = row->childByTagAs<engine::Label>(kScoreTag);
    auto lock = row->childByTag(kLockTag);
    auto start = row->childByNameAs<engine::Button>(kStartName);
    if (nameLabel) nameLabel->setText(name);
    if (numberLabel) numberLabel->setText(std::to_string(i));
    if (levelLabel) levelLabel->setText(at < songLevels.size() ? songLevels[at] : std::string());
    if (start) start->setTag(i);
    if (auto practice = row->childByName(kPracticeName)) practice->setTag(i);
    if (auto best = row->childByTagAs<engine::Label>(kBestTag))
        best->setText(at < songBests.size() ? songBests[at] : std::string());

    // Read from the store each time the row is filled, unlike the best score, which was looked up
    // with the list.
    std::string stored = engine::Engine::get().store().get(name);
    // The first row is open without a result; any other row needs a stored text under its song's
    // name. Row 3 with "72" is open and shows 72, with nothing it is locked and shows no score;
    // row 0 with nothing shows 0.
    bool open = !stored.empty() || i == 0;
    if (scoreLabel) scoreLabel->setText(!stored.empty() ? stored : (i == 0 ? "0" : ""));
    // Both cases run an action, since a reused row may have its lock hidden or shown from the song
    // before.
    if (lock) lock->runAction(open ? engine::hide() : engine::show());
    if (start) start->setEnabled(open);
    return row;
}

void SelectScene::rowTouched(engine::TableView&, int row) {
    logDebug("song list row %d touched", row);
    openHistory(row);
}

void SelectScene::openPractice(int row) {
    const auto at = static_cast<std::size_t>(row);
    // The name lookup keeps a second sheet from being laid over one that is already up.
    if (at >= songPaths.size() || childByName(PracticeSheet::kName)) return;
    // The whole score file is read and parsed just for its bar count. A file that is missing or
    // does not hold exactly two voices gives 0 bars, and the sheet opens all the same.
    const int32_t bars =
        parseScoreFile(engine::Engine::get().files().read(scoreFilePath(songPaths[at]))).barCount;
    addChild(PracticeSheet::create(songNames[at], songPaths[at], bars), kOverlayDepth);
}

// Guards only against a second history; unlike the practice sheet it needs nothing but the song's
// name, so no score file is read.
void SelectScene::openHistory(int row) {
    const auto at = static_cast<std::size_t>(row);
    if (at >= songNames.size() || childByName(SongHistory::kName)) return;
    addChild(SongHistory::create(songNames[at]), kOverlayDepth);
}

// Starts the challenge for the row whose index the button carries. The session values are written
// before the switch because they are how the song reaches the play screen.
void SelectScene::jinruyouxi(engine::Button& sender) {
    auto i = static_cast<std::size_t>(sender.tag());
    if (i >= songPaths.size()) return;
    lujing = songPaths[i];
    gequmingzi = songNames[i];
    // Resets the whole choice, since the settings of an earlier practice run stay in this global
    // until something replaces them.
    playChoice = PlayChoice();  // the start button plays the challenge
    switchTo(Screen::Play);
}

// Names the widget that a key press stands for; keys other than the back key get none. The
// practice sheet is asked before the history, and the back button comes last. The result is null
// if that button's pictures could not be loaded, as init then never sets it.
std::shared_ptr<engine::Node> SelectScene::keyTarget(const engine::KeyPress& press) {
    if (press.key != kBackKey) return nullptr;
    // Escape closes a sheet that is up before it leaves the list.
    if (auto sheet = childByName(PracticeSheet::kName)) return sheet->childByName(PracticeSheet::kClose);
    if (auto history = childByName(SongHistory::kName)) return history->childByName(SongHistory::kClose);
    return backButton;
}
