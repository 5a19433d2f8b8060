// The score site tool: note lengths as cells, degrees and octave dots against the tonic, the
// rendered marks checked on the pixels of a small fixture page, and a whole site whose index the
// game reads.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "game/notation/score_index.h"
#include "tools/scoresite/page_renderer.h"
#include "tools/scoresite/site_builder.h"

namespace {

namespace fs = std::filesystem;
using scoresite::Cell;

const std::string kFont = std::string(PIANO_ASSETS_DIR) + "/fonts/default.ttf";

// How a run of cells reads: N note, R rest, D dash; then underlines, "." dotted, "~" tied on.
std::string shape(const std::vector<Cell>& cells) {
    std::string out;
    for (const Cell& c : cells) {
        if (!out.empty()) out += " ";
        out += c.kind == Cell::Kind::Dash ? "D" : c.kind == Cell::Kind::Rest ? "R" : "N";
        if (c.kind != Cell::Kind::Dash) out += std::to_string(c.underlines);
        if (c.dotted) out += ".";
        if (c.tiedToNext) out += "~";
    }
    return out;
}

TEST(ScorePages, LengthsBecomeUnderlinesDotsDashesAndTies) {
    struct Case {
        double quarters;
        bool rest;
        const char* cells;
    } cases[] = {
        {1, false, "N0"},      {2, false, "N0 D"},   {4, false, "N0 D D D"},   {3, false, "N0 D D"},
        {1.5, false, "N0."},   {0.5, false, "N1"},   {0.75, false, "N1."},     {0.25, false, "N2"},
        {0.375, false, "N2."}, {0.125, false, "N3"}, {2.5, false, "N0~ D N1"}, {1.25, false, "N0~ N2"},
        {2, true, "R0 R0"},    {0.5, true, "R1"},    {1.5, true, "R0."},
    };
    for (const auto& c : cases) {
        Cell pitch;
        if (c.rest) pitch.kind = Cell::Kind::Rest;
        EXPECT_EQ(shape(scoresite::cellsFor(pitch, c.quarters, 0)), c.cells) << c.quarters;
    }
}

scorec::Song song(const std::string& lead, const std::string& meter = "4/4") {
    std::string text = "name: t\nfile: t.xml\nlevel: lv 1\norigin: test\ntempo: 60\nmeter: " + meter +
                       "\nlead:\n" + lead + "\nbacking:\n";
    // As many backing bars as lead bars, each a whole-bar rest.
    int bars = 0;
    for (char ch : lead) bars += ch == '|';
    int beats = std::atoi(meter.c_str());
    for (int i = 0; i + 1 < bars; ++i) text += "| r " + std::to_string(beats) + " ";
    text += "|\n";
    scorec::Song out;
    std::vector<scorec::Problem> problems;
    EXPECT_TRUE(scorec::parseSong("t.song", text, out, problems))
        << (problems.empty() ? "" : problems[0].text());
    return out;
}

TEST(ScorePages, DegreesAccidentalsAndOctavesCountFromTheTonic) {
    // In G: g4 is 1; f4m is 7 below it; c5 is 4; a5 is 2 above; d4m is a raised 5 below.
    scoresite::Jianpu score;
    std::string error;
    const scorec::Song inG = song("| g4 1  f4m 1  c5 1  a5 1 | d4m 1  b4 1  g4 2 |");
    // The rule puts 1 at g4: the octave from g4 up holds five of the seven notes.
    ASSERT_EQ(scoresite::ruleTonicPitch(inG, scoresite::tonicPitchClass("G"), 1, 0), 67);
    ASSERT_TRUE(scoresite::jianpuFromSong(inG, 67, 1, 0, score, error)) << error;
    std::vector<std::string> got;
    for (const auto& bar : score.bars)
        for (const Cell& c : bar.cells)
            if (c.kind == Cell::Kind::Note)
                got.push_back(std::string(c.accidental ? 1 : 0, c.accidental) + std::to_string(c.degree) +
                              "@" + std::to_string(c.octave));
    EXPECT_EQ(got, (std::vector<std::string>{"1@0", "7@-1", "4@0", "2@1", "#5@-1", "3@0", "1@0"}));
    EXPECT_EQ(scoresite::keyLabel("G"), "1=G");
    EXPECT_EQ(scoresite::keyLabel("bb"), "1=bB");
    EXPECT_EQ(scoresite::tonicPitchClass("H"), -1);
    std::string key;
    EXPECT_EQ(scoresite::tonicPitch("Bb3", key), 58);
    EXPECT_EQ(key, "Bb");
    EXPECT_EQ(scoresite::tonicPitch("C", key), -1);
    EXPECT_FALSE(scoresite::jianpuFromSong(song("| c4 4 |"), 60, 2, 3, score, error));
}

// How the bars of a range read, as shape() shows their cells.
std::vector<std::string> barShapes(const scorec::Song& s, int firstBar, int lastBar) {
    scoresite::Jianpu score;
    std::string error;
    EXPECT_TRUE(scoresite::jianpuFromSong(s, 60, firstBar, lastBar, score, error)) << error;
    std::vector<std::string> bars;
    for (const scoresite::Bar& bar : score.bars) bars.push_back(shape(bar.cells));
    return bars;
}

TEST(ScorePages, APickupIsAnIncompleteBarAndARangeEndsOnItsVersesLastNote) {
    // Two verses of three bars, each verse led in by a one-beat pickup.
    const scorec::Song twoVerses =
        song("| r 2  g4 1 | c5 2  g4 1 | e5 3 | r 2  g4 1 | c5 2  g4 1 | e5 3 |", "3/4");
    struct Case {
        int first, last;
        std::vector<std::string> bars;
    } cases[] = {
        // The pickup shows its note only; a full last bar stays whole.
        {1, 3, {"N0", "N0 D N0", "N0 D D"}},
        // A last bar that holds nothing but the next pickup is left out.
        {1, 4, {"N0", "N0 D N0", "N0 D D"}},
        // A last bar that ends with the next pickup ends before it.
        {1, 2, {"N0", "N0 D"}},
        // A range from inside the song opens on a whole bar; at the song's end nothing is cut.
        {2, 6, {"N0 D N0", "N0 D D", "R0 R0 N0", "N0 D N0", "N0 D D"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(barShapes(twoVerses, c.first, c.last), c.bars) << c.first << "-" << c.last;
    // The pickup keeps its place in the bar (its underlines group by the bar's beats).
    scoresite::Jianpu score;
    std::string error;
    ASSERT_TRUE(scoresite::jianpuFromSong(twoVerses, 60, 1, 3, score, error));
    EXPECT_DOUBLE_EQ(score.bars[0].cells[0].start, 2.0);
    EXPECT_EQ(score.tempoText, "60");
    EXPECT_EQ(score.beatUnit, 4);
    // A song that opens on a note has no pickup: its bars are cut nowhere.
    EXPECT_EQ(barShapes(song("| c4 2  g4 1 | e4 3 |", "3/4"), 1, 1), std::vector<std::string>{"N0 D N0"});
}

// Dark enough to be ink on the page (paper is near white).
bool ink(SDL_Surface* s, int x, int y) {
    Uint8 r, g, b;
    SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
    return r + g + b < 3 * 128;
}
int inkIn(SDL_Surface* s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += ink(s, x, y);
    return n;
}

TEST(ScorePages, FixturePageShowsDigitsDotsAndUnderlinesWhereTheyBelong) {
    // Bar 1: two eighths (high 1, 2) beamed, a quarter 3, a low 5, a rest; bar 2: 1 held 4 beats.
    scoresite::Jianpu score;
    std::string error;
    ASSERT_TRUE(
        scoresite::jianpuFromSong(song("| c5 0.5  d4 0.5  e4 1  g3 1  r 1 | c4 4 |"), 60, 1, 0, score, error))
        << error;
    score.title = "测试";
    score.keyText = "1=C";
    ASSERT_TRUE(scoresite::addLyrics(score, {"一", "_", "三", "五"}, error)) << error;

    scoresite::PageRenderer renderer(kFont);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    auto layout = renderer.layout(score);
    ASSERT_EQ(layout.pages(), 1);
    std::vector<scoresite::CellBox> boxes;
    SDL_Surface* page = renderer.render(score, layout, 0, &boxes);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->w, 2560);
    EXPECT_EQ(page->h, 610);
    ASSERT_EQ(boxes.size(), 9u);  // 1 2 3 5 0 | 1 - - -
    // Kept for a look when a check below fails.
    IMG_SavePNG(page, PIANO_BINARY_DIR "/score_fixture_page.png");
    SDL_LockSurface(page);
    auto at = [&](int i) { return boxes[i]; };
    int h = at(0).digitHalfHeight;
    auto digitInk = [&](int i) {
        return inkIn(page, at(i).digitX - 22, at(i).digitY - h, at(i).digitX + 22, at(i).digitY + h);
    };

    // Every note and rest shows a digit; a dash is a short bar, no digit.
    for (int i : {0, 1, 2, 3, 4, 5}) EXPECT_GT(digitInk(i), 150) << i;
    EXPECT_GT(inkIn(page, at(6).digitX - 15, at(6).digitY - 2, at(6).digitX + 15, at(6).digitY + 2), 80);
    EXPECT_LT(inkIn(page, at(6).digitX - 15, at(6).digitY - h, at(6).digitX + 15, at(6).digitY - 10), 5);
    // The same digit draws the same; different digits differ.
    auto crop = [&](int i) {
        std::vector<bool> bits;
        for (int y = -h; y < h; ++y)
            for (int x = -22; x < 22; ++x) bits.push_back(ink(page, at(i).digitX + x, at(i).digitY + y));
        return bits;
    };
    EXPECT_EQ(crop(0), crop(5));  // 1 and 1
    EXPECT_NE(crop(0), crop(1));  // 1 and 2

    // A dot above the high 1 only; a dot below the low 5 only.
    auto above = [&](int i) {
        return inkIn(page, at(i).digitX - 6, at(i).digitY - h - 22, at(i).digitX + 6, at(i).digitY - h - 6);
    };
    auto below = [&](int i) {
        return inkIn(page, at(i).digitX - 6, at(i).digitY + h + 10, at(i).digitX + 6, at(i).digitY + h + 40);
    };
    EXPECT_GT(above(0), 20);
    for (int i : {1, 2, 3, 4, 5}) EXPECT_EQ(above(i), 0) << i;
    EXPECT_GT(below(3), 20);
    for (int i : {2, 4, 5}) EXPECT_EQ(below(i), 0) << i;

    // One underline runs under both eighths without a break, and under nothing else.
    int y = at(0).digitY + h + 11;
    for (int x = at(0).digitX; x <= at(1).digitX; ++x) EXPECT_TRUE(ink(page, x, y)) << x;
    for (int i : {2, 4, 5})
        EXPECT_EQ(inkIn(page, at(i).digitX - 20, y - 3, at(i).digitX + 20, y + 3), 0) << i;
    // The first syllable is held over the second note: a slur over both (above the high dot), and
    // none over the third and fourth.
    auto arc = [&](int i, int j) {
        int mid = (at(i).digitX + at(j).digitX) / 2;
        return inkIn(page, mid - 3, at(i).digitY - h - 70, mid + 3, at(i).digitY - h - 4);
    };
    EXPECT_GT(arc(0, 1), 5);
    EXPECT_EQ(arc(2, 3), 0);
    // Lyrics under the first, third and fourth note; none under the second.
    auto lyric = [&](int i) {
        return inkIn(page, at(i).digitX - 20, at(i).digitY + 90, at(i).digitX + 20, at(i).digitY + 130);
    };
    EXPECT_GT(lyric(0), 30);
    EXPECT_EQ(lyric(1), 0);
    EXPECT_GT(lyric(2), 30);
    EXPECT_GT(lyric(3), 30);
    // The slur passes clear above the high 1's dot: blank rows between the two.
    const int dotTop = at(0).digitY - h - 14 - 6;
    EXPECT_EQ(inkIn(page, at(0).digitX - 8, dotTop - 8, at(0).digitX + 8, dotTop), 0);
    // The tempo mark (a quarter note "= 60") stands after "1=C 4/4" on the key line.
    auto keyLineInk = [&](SDL_Surface* p) { return inkIn(p, 300, 80, 900, 170); };
    const int withTempo = keyLineInk(page);
    SDL_UnlockSurface(page);
    SDL_FreeSurface(page);
    score.tempoText.clear();
    SDL_Surface* bare = renderer.render(score, layout, 0);
    ASSERT_NE(bare, nullptr);
    SDL_LockSurface(bare);
    EXPECT_GT(withTempo, keyLineInk(bare) + 300);
    SDL_UnlockSurface(bare);
    SDL_FreeSurface(bare);
}

class ScoreSiteBuild : public ::testing::Test {
protected:
    ScoreSiteBuild() {
        dir = fs::temp_directory_path() / ("pianogame-scoresite-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "songs");
        fs::create_directories(dir / "scores");
    }
    ~ScoreSiteBuild() override { fs::remove_all(dir); }
    void write(const fs::path& path, const std::string& text) { std::ofstream(dir / path) << text; }
    // A song of `bars` bars of four quarter notes.
    void song(const std::string& name, int bars) {
        std::string lead, backing;
        for (int i = 0; i < bars; ++i) {
            lead += "| c4 1  d4 1  e4 1  f4 1 ";
            backing += "| c3 4 ";
        }
        write("songs/" + name, "name: n\nfile: " + fs::path(name).stem().string().substr(3) +
                                   ".xml\nlevel: lv 1\norigin: test\ntempo: 90\nmeter: 4/4\nlead:\n" + lead +
                                   "|\nbacking:\n" + backing + "|\n");
    }
    fs::path dir;
};

TEST_F(ScoreSiteBuild, SourcesBecomePagesAndAnIndexTheGameReads) {
    song("01_short.song", 4);
    song("02_long.song", 40);
    write("scores/01_one.score", "title: 一页\nkey: C4\nmelody: 01_short.song\n");
    // c4 d4 e4 f4: three of the four notes lie in the octave from F3 up.
    write("scores/02_two.score", "title: 两页\nkey: F3\nmelody: 02_long.song\nbars: 1-16\n");
    write("scores/03_three.score", "# three pages\ntitle: 三页\nkey: C4\nmelody: 02_long.song\nbars: 1-26\n");
    scoresite::Site site;
    std::string error;
    ASSERT_EQ(SDL_Init(0), 0);
    ASSERT_TRUE(scoresite::buildSite((dir / "scores").string(), (dir / "songs").string(), kFont,
                                     "http://127.0.0.1:5000", site, error))
        << error;

    Json::Value root;
    ASSERT_TRUE(parseScoreIndex(site.files["korvel/image1.php"], root));
    auto records = scoreRecordsOf(scoreArrayOf(root));
    ASSERT_EQ(records.size(), 3u);
    const std::pair<const char*, int> expected[] = {{"一页", 1}, {"两页", 2}, {"三页", 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i]->geming, expected[i].first);
        EXPECT_EQ(records[i]->zhang, expected[i].second);
    }
    EXPECT_EQ(records[1]->url, "http://127.0.0.1:5000/pages/two_1.jpg,http://127.0.0.1:5000/pages/two_2.jpg");
    for (const char* page : {"pages/one_1.jpg", "pages/two_2.jpg", "pages/three_3.jpg"}) {
        ASSERT_TRUE(site.files.count(page)) << page;
        const std::string& bytes = site.files[page];
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_TRUE(IMG_isJPG(rw)) << page;
        SDL_Surface* picture = IMG_Load_RW(rw, 1);
        ASSERT_NE(picture, nullptr) << page;
        EXPECT_EQ(picture->w, 2560);
        EXPECT_EQ(picture->h, 610);
        SDL_FreeSurface(picture);
    }
    EXPECT_FALSE(site.files.count("pages/three_4.jpg"));
    EXPECT_TRUE(site.files.count("site.json"));
    SDL_Quit();
}

TEST_F(ScoreSiteBuild, RefusesSourcesItCannotShow) {
    song("01_long.song", 60);
    struct Case {
        const char* source;
        const char* says;
    } cases[] = {
        {"title: x\nkey: C4\nmelody: 01_long.song\n", "pages"},  // 60 bars: more than three pages
        {"title: x\nkey: H4\nmelody: 01_long.song\n", "key"},
        {"title: x\nkey: C\nmelody: 01_long.song\n", "octave where 1 sits"},
        {"title: x\nkey: C5\nmelody: 01_long.song\nbars: 1-2\n", "the library's rule puts 1 at C4"},
        {"title: x\nkey: C4\nmelody: ../songs/01_long.song\n", "melody"},
        {"title: x\nkey: C4\nmelody: 01_long.song\nbars: 5-2\n", "bars"},
        {"title: x\nkey: C4\nmelody: 01_long.song\nbars: 1-61\n", "bars"},
        {"title: x\nkey: C4\nmelody: 01_missing.song\n", "cannot be read"},
        {"key: C4\nmelody: 01_long.song\n", "no title"},
        {"title: x\nkey: C4\nmelody: 01_long.song\nbars: 1-2\nlyrics: a b c d e f g h i\n", "syllables"},
        {"title: x\ntempo: 3\n", "unknown field"},
    };
    ASSERT_EQ(SDL_Init(0), 0);
    for (const auto& c : cases) {
        fs::remove_all(dir / "scores");
        fs::create_directories(dir / "scores");
        write("scores/01_x.score", c.source);
        scoresite::Site site;
        std::string error;
        EXPECT_FALSE(scoresite::buildSite((dir / "scores").string(), (dir / "songs").string(), kFont,
                                          "http://h", site, error))
            << c.source;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.source << " -> " << error;
    }
    SDL_Quit();
}

}  // namespace
