// The score compiler: what it writes for a source, the round trip through the game's loader and the
// print-out, every refusal with its file, line and bar, and the library build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/app/text_helpers.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_list.h"
#include "tools/scorec/difficulty.h"
#include "tools/scorec/register_check.h"
#include "tools/scorec/song_compiler.h"

namespace {

namespace fs = std::filesystem;

std::string header(const std::string& name = "Song", const std::string& file = "song.xml",
                   const std::string& tempo = "120", const std::string& meter = "4/4") {
    return "name: " + name + "\nfile: " + file + "\nlevel: lv 1\norigin: traditional\ntempo: " + tempo +
           "\nmeter: " + meter + "\n";
}

// Each bar's durations add up to the 4 beats of the meter, written in all accepted forms: whole
// (2), fraction (3/2) and decimal (1.5). The lead's first bar is 1 + 1 + 2, its second 1/2 + 3/2 +
// 2. The comment line, the blank line and the trailing comment must leave no trace in the result.
const std::string kSmallSong = header() +
                               "# a comment line\n"
                               "\n"
                               "lead:\n"
                               "| c4 1 e4 1 g4+c5 2 | r 1/2 a3m 3/2 c4m 2 |  # trailing comment\n"
                               "backing:\n"
                               "| c3+e3+g3 4 |\n"
                               "| f2 1.5 r 0.5 a2m 2 |\n";

// Pins the output text character by character. The number after d is the gap to the next note, not
// the length of the note itself: in g4+c5 the g4 gets 0 and the c5, last of the chord, carries the
// chord's 1000 ms. A rest is an entry with an empty note name, and the lead part comes before the
// backing part.
TEST(ScoreCompiler, WritesTheScoreTextOfFormatMd) {
    scorec::Song song;
    std::vector<scorec::Problem> problems;
    // The streamed message is evaluated only when the assertion fails, so problems[0] is not
    // touched on success. It relies on a failed parse having reported at least one problem.
    ASSERT_TRUE(scorec::parseSong("small.song", kSmallSong, song, problems)) << problems[0].text();
    // 120 bpm, 4/4: 2000 ms bars, 500 ms per beat.
    EXPECT_EQ(scorec::scoreText(song),
              "<tou>2000</tou>"
              "<sc4</s><d500</d></no><se4</s><d500</d></no><sg4</s><d0</d></no><sc5</s><d1000</d></no></nu"
              "<s</s><d250</d></no><sa3m</s><d750</d></no><sc4m</s><d1000</d></no></nu</part>"
              "<sc3</s><d0</d></no><se3</s><d0</d></no><sg3</s><d2000</d></no></nu"
              "<sf2</s><d750</d></no><s</s><d250</d></no><sa2m</s><d1000</d></no></nu</part>");
}

// One compiled file is read by two independent readers, the game's loader and the print-out, so a
// change of the written format has to suit both.
TEST(ScoreCompiler, RoundTripsThroughTheLoaderAndThePrintOut) {
    std::string file;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::compileSong("small.song", kSmallSong, file, problems));
    const ParsedScore score = parseScoreFile(file);
    EXPECT_EQ(jiemi(file).size(), file.size());
    EXPECT_EQ(score.barCount, 2);
    // The loader's interval is 5 ms longer than the header says: 2000 ms become 2.005 s. The
    // comparison is exact, against the float nearest to 2.005.
    EXPECT_EQ(score.barInterval, 2.005f);
    EXPECT_EQ(scorec::printScore(file),
              "header: 2000 (bar interval 2.005 s)\n"
              "bars: lead 2, backing 2\n"
              "lead:\n"
              "  bar 1: c4:500 e4:500 g4:0 c5:1000\n"
              "  bar 2: r:250 a3m:750 c4m:1000\n"
              "backing:\n"
              "  bar 1: c3:0 e3:0 g3:2000\n"
              "  bar 2: f2:750 r:250 a2m:1000\n");
    // An empty file is described in words instead of being printed as a score with no bars.
    EXPECT_EQ(scorec::printScore(""), "no header \"<tou>\": empty score\n");
}

// Worked in microseconds for the lead's first bar: the starts 0, 277777.8, 555555.6, 833333.3 and
// 1388888.9 round to 0, 277778, 555556, 833333 and 1388889. The gaps between them are 277778,
// 277778, 277777, 555556 and 1111111, together 2500000. Rounding each gap by itself would give
// 2500001, one more than the bar.
TEST(ScoreCompiler, GapsOfABarAddUpToTheBarAtAnyTempo) {
    // 72 bpm gives 833.333... ms beats; triplets make it worse. Rounding start times (not gaps)
    // keeps every bar's gaps summing to the header exactly.
    const std::string source = header("T", "t.xml", "72", "3/4") +
                               "lead:\n| c4 1/3 d4 1/3 e4 1/3 f4 2/3 g4 4/3 |\n| a4 3 |\n"
                               "backing:\n| c3 1 r 1 c3 1 |\n| f3 3 |\n";
    scorec::Song song;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::parseSong("t.song", source, song, problems));
    // Three beats at 72 bpm last 3 * 60 / 72 = 2.5 s. The length is held in whole microseconds,
    // which is what lets the sums below be compared exactly.
    EXPECT_EQ(song.barUs, 2500000);
    for (const auto* voice : {&song.lead, &song.backing}) {
        for (const scorec::SourceBar& bar : *voice) {
            // Summed per bar and not per voice, so that an error in one bar cannot be cancelled by
            // the next.
            long long sum = 0;
            for (const scorec::Event& e : bar.events) sum += e.gapUs;
            EXPECT_EQ(sum, song.barUs);
        }
    }
    // The third triplet note is 1 microsecond shorter than the first two, because its gap runs
    // from 555556 to 833333. This is the visible trace of rounding the starts.
    EXPECT_EQ(scorec::formatMs(song.lead[0].events[0].gapUs), "277.778");
    EXPECT_EQ(scorec::formatMs(song.lead[0].events[1].gapUs), "277.778");
    EXPECT_EQ(scorec::formatMs(song.lead[0].events[2].gapUs), "277.777");
}

// The score file has a single bar length: a 3/4 bar next to 2/4 bars is written as one-beat score
// bars. A note held across a score bar's end leaves a rest at the start of the next one.
TEST(ScoreCompiler, WritesAMeterChangeAsScoreBarsOfTheCommonLength) {
    // Both voices carry the meter line before their second bar, since a change in one voice alone
    // is refused. The bars are 3 and 2 beats long, and at 60 bpm a beat is 1000 ms, so the gaps
    // below can be read directly as beats.
    const std::string source = header("M", "m.xml", "60", "3/4") +
                               "lead:\n"
                               "| c4 1/2 d4 1/2 e4 2 |\n"
                               "meter: 2/4\n"
                               "| f4 3/2 g4 1/2 |\n"
                               "backing:\n"
                               "| c3 3 |\n"
                               "meter: 2/4  # the backing changes with the lead\n"
                               "| r 1 f3 1 |\n";
    scorec::Song song;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::parseSong("m.song", source, song, problems)) << problems[0].text();
    // The longest whole number of beats that divides both 3 and 2 is 1, so a score bar is one beat
    // long.
    EXPECT_EQ(song.beatsPerBar, 1);
    std::string file;
    ASSERT_TRUE(scorec::compileSong("m.song", source, file, problems));
    // The 3/4 bar gives three score bars and the 2/4 bar two. The loader therefore counts score
    // bars here, not the two bars of the source.
    EXPECT_EQ(parseScoreFile(file).barCount, 5);
    // The e4 of two beats starts at beat 1: score bar 2 holds it for 1000 ms and bar 3 is a rest,
    // so the note is not struck again. In the same way f4 3/2 fills bar 4 and leaves r:500 before
    // g4 in bar 5.
    EXPECT_EQ(scorec::printScore(file),
              "header: 1000 (bar interval 1.005 s)\n"
              "bars: lead 5, backing 5\n"
              "lead:\n"
              "  bar 1: c4:500 d4:500\n"
              "  bar 2: e4:1000\n"
              "  bar 3: r:1000\n"
              "  bar 4: f4:1000\n"
              "  bar 5: r:500 g4:500\n"
              "backing:\n"
              "  bar 1: c3:1000\n"
              "  bar 2: r:1000\n"
              "  bar 3: r:1000\n"
              "  bar 4: r:1000\n"
              "  bar 5: f3:1000\n");
}

// The input is in microseconds. Zeros at the end of the decimals are dropped, and the point with
// them when nothing is left (2400000 gives 2400), but zeros right after the point must stay: 1050
// is 1.05 and 7 is 0.007.
TEST(ScoreCompiler, FormatsMilliseconds) {
    const std::pair<long long, const char*> cases[] = {{0, "0"},      {2400000, "2400"}, {833333, "833.333"},
                                                       {1500, "1.5"}, {1050, "1.05"},    {7, "0.007"}};
    for (const auto& [us, text] : cases) EXPECT_EQ(scorec::formatMs(us), text) << us;
}

// One source that must be refused. Only the first problem is compared, so a source may cause
// further ones, but the expected one has to be reported ahead of them.
struct Refusal {
    const char* what;
    std::string source;
    std::string expected;  // the first problem's text, in full
};

// Two bars, so a lead used with it needs two bars as well. Otherwise the differing bar counts
// would be a second fault in a case meant to show only one.
const std::string kBacking2 = "backing:\n| c3 4 |\n| c3 4 |\n";

// The table is built at program start from header() and kBacking2, so kBacking2 must stay defined
// above it: globals of one source file are initialised in the order they are written. A bar that
// spans lines is reported at the line where it opens, and something absent altogether, such as a
// voice or a header field, is reported with no line number.
const Refusal kRefusals[] = {
    {"note outside the vocabulary", header() + "lead:\n| c4 2 e4m 2 |\n| c4 4 |\n" + kBacking2,
     "x.song:8: bar 1 (lead): \"e4m\" is not a note name (c1 ... c8; raised notes \"m\" only after c d f g "
     "a)"},
    {"note outside the vocabulary in the backing",
     header() + "lead:\n| c4 4 |\n| c4 4 |\nbacking:\n| c3 4 |\n| c9 4 |\n",
     "x.song:12: bar 2 (backing): \"c9\" is not a note name (c1 ... c8; raised notes \"m\" only after c d f "
     "g a)"},
    {"durations short of the meter", header() + "lead:\n| c4 4 |\n| c4 1 d4 1/2 |\n" + kBacking2,
     "x.song:9: bar 2 (lead): durations add up to 1.5 beats; meter 4/4 needs 4"},
    {"a duration too fine for decimals is shown as a fraction",
     header() + "lead:\n| c4 4 |\n| c4 4 d4 1/549755813888 |\n" + kBacking2,
     "x.song:9: bar 2 (lead): durations add up to 2199023255553/549755813888 beats; meter 4/4 needs 4"},
    {"durations past the meter, bar spanning lines",
     header() + "lead:\n| c4 4 |\n| c4 2\n  d4 3 |\n" + kBacking2,
     "x.song:9: bar 2 (lead): durations add up to 5 beats; meter 4/4 needs 4"},
    {"voices of different bar counts", header() + "lead:\n| c4 4 |\n| c4 4 |\n| d4 4 |\n" + kBacking2,
     "x.song:10: bar 3 (lead): lead has 3 bars, backing has 2: this bar has no backing"},
    {"lead chord in one lane", header() + "lead:\n| c4+c5 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:8: bar 1 (lead): lead chord \"c4+c5\" puts two notes in lane \"c\""},
    {"rest inside a chord", header() + "lead:\n| c4 4 |\n| c4+r 4 |\n" + kBacking2,
     "x.song:9: bar 2 (lead): a rest cannot be part of a chord: \"c4+r\""},
    {"note group without duration", header() + "lead:\n| c4 4 |\n| c4 |\n" + kBacking2,
     "x.song:9: bar 2 (lead): note group \"c4\" has no duration"},
    {"bad duration", header() + "lead:\n| c4 4 |\n| c4 x |\n" + kBacking2,
     "x.song:9: bar 2 (lead): duration \"x\" of \"c4\" is not a positive number of beats (1, 0.5, 3/2)"},
    {"zero duration", header() + "lead:\n| c4 0 c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:8: bar 1 (lead): duration \"0\" of \"c4\" is not a positive number of beats (1, 0.5, 3/2)"},
    {"notes outside bar marks", header() + "lead:\nc4 4\n| c4 4 |\n" + kBacking2,
     "x.song:8: bar 1 (lead): notes outside a bar: \"c4\" (write bars between | marks)"},
    {"unclosed last bar", header() + "lead:\n| c4 4 |\n| c4 4\n" + kBacking2,
     "x.song:9: bar 2 (lead): bar not closed with |"},
    {"missing voice", header() + "lead:\n| c4 4 |\n", "x.song: missing voice section \"backing:\""},
    {"empty voice", header() + "lead:\nbacking:\n| c3 4 |\n", "x.song:7: lead: the lead voice has no bars"},
    {"missing header field",
     "name: a\nfile: a.xml\nlevel: l\ntempo: 60\nmeter: 4/4\nlead:\n| c4 4 |\n" + kBacking2,
     "x.song: missing header field \"origin\""},
    {"name with \"-\"", header("a-b") + "lead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:1: name must not contain \"-\""},
    {"name with \"=\"", header("a=b") + "lead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:1: name must not contain \"=\""},
    {"level with \">\"",
     "name: a\nfile: a.xml\nlevel: lv>1\norigin: o\ntempo: 60\nmeter: 4/4\nlead:\n| c4 4 |\n| c4 4 |\n" +
         kBacking2,
     "x.song:3: level must not contain \"-\", \"=\" or \">\""},
    {"level with \"=\" (it would end the path early)",
     "name: a\nfile: a.xml\nlevel: lv=1\norigin: o\ntempo: 60\nmeter: 4/4\nlead:\n| c4 4 |\n| c4 4 |\n" +
         kBacking2,
     "x.song:3: level must not contain \"-\", \"=\" or \">\""},
    {"file name", header("a", "A-1.xml") + "lead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:2: file \"A-1.xml\" is not a score file name [a-z0-9_]+.xml"},
    {"tempo", header("a", "a.xml", "fast") + "lead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:5: tempo \"fast\" is not a number of beats per minute (0 < tempo <= 1000)"},
    {"meter", header("a", "a.xml", "60", "4") + "lead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:6: meter \"4\" is not BEATS/UNIT (e.g. 4/4, 3/4, 6/8)"},
    {"unknown field", "key: C\n" + header() + "lead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:1: unknown header field \"key\" (expected name, file, level, origin, tempo, meter, or a voice "
     "section)"},
    {"bar of a changed meter",
     header() + "lead:\n| c4 4 |\nmeter: 3/4\n| c4 4 |\nbacking:\n| c3 4 |\nmeter: 3/4\n| c3 3 |\n",
     "x.song:10: bar 2 (lead): durations add up to 4 beats; meter 3/4 needs 3"},
    {"meter change inside a bar", header() + "lead:\n| c4 2\nmeter: 2/4\nc4 2 |\n| c4 4 |\n" + kBacking2,
     "x.song:9: bar 1 (lead): a meter change must stand between bars"},
    {"meter change to another beat unit", header() + "lead:\n| c4 4 |\nmeter: 6/8\n| c4 6 |\n" + kBacking2,
     "x.song:9: bar 2 (lead): meter \"6/8\" changes the beat unit of the header's meter 4/4"},
    {"meter changed in one voice only",
     header() + "lead:\n| c4 4 |\nmeter: 2/4\n| c4 2 |\nbacking:\n| c3 4 |\n| c3 4 |\n",
     "x.song:13: bar 2 (backing): meter 4/4 here but 2/4 in the lead: both voices change meter at the same "
     "bar"},
    {"field given twice", header() + "tempo: 90\nlead:\n| c4 4 |\n| c4 4 |\n" + kBacking2,
     "x.song:7: header field \"tempo\" given twice (first on line 5)"},
};

TEST(ScoreCompiler, RefusalsNameFileLineAndBar) {
    for (const Refusal& r : kRefusals) {
        // A marker text, to show that a refused source leaves the caller's output as it was,
        // neither emptied nor half written.
        std::string file = "untouched";
        std::vector<scorec::Problem> problems;
        EXPECT_FALSE(scorec::compileSong("x.song", r.source, file, problems)) << r.what;
        ASSERT_FALSE(problems.empty()) << r.what;
        EXPECT_EQ(problems[0].text(), r.expected) << r.what;
        EXPECT_EQ(file, "untouched") << r.what;
    }
}

// A fault in one bar does not end the reading: bar 1 is a beat short and bar 2 holds an unknown
// note, and both are reported.
TEST(ScoreCompiler, ReportsEveryProblemOfASource) {
    const std::string source = header() + "lead:\n| c4 3 |\n| e4m 4 |\n| c4 4 |\n" + kBacking2;
    std::string file;
    std::vector<scorec::Problem> problems;
    EXPECT_FALSE(scorec::compileSong("x.song", source, file, problems));
    // The lead has three bars and the backing two, yet the count stays at two: the differing bar
    // counts are not reported on top of the faults inside the bars.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].bar, 1);
    EXPECT_EQ(problems[1].bar, 2);
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns a Song. After a failed parse the test is marked as failed but goes on with
// whatever the song holds.
scorec::Song parsed(const std::string& text) {
    scorec::Song song;
    std::vector<scorec::Problem> problems;
    EXPECT_TRUE(scorec::parseSong("x.song", text, song, problems)) << problems[0].text();
    return song;
}

// The difficulty looks at the lead alone; the backing is there only because a source needs both
// voices. Rests add to the length but are not counted as notes.
TEST(ScoreCompiler, MeasuresTheLeadsDifficulty) {
    // 60 bpm, two 4/4 bars: 8 s; five notes (the chord once, by its top c5m), two of them black
    // (a3m, c5m), one off the beat (a3m at 1.5); range a3m (46) to c5m (61).
    const scorec::Difficulty d = scorec::measureDifficulty(
        parsed(header("a", "a.xml", "60") + "lead:\n| c4 1  e4 1/2  a3m 5/2 | g4+c5m 2  d4 1  r 1 |\n"
                                            "backing:\n| c3 4 | c3 4 |\n"));
    EXPECT_EQ(d.notes, 5);
    EXPECT_DOUBLE_EQ(d.seconds, 8.0);
    EXPECT_DOUBLE_EQ(d.blackShare, 0.4);
    EXPECT_DOUBLE_EQ(d.offBeatShare, 0.2);
    EXPECT_EQ(d.rangeSemitones, 15);
    // The terms are 6.25 for notes per second, 8 for black keys, 2 for notes off the beat, 3 for
    // the range and about 0.27 for the length. Together they make 19.52, printed below as 19.5. A
    // change of any weight has to be made here too.
    EXPECT_DOUBLE_EQ(d.score(), 10 * 5 / 8.0 + 20 * 0.4 + 10 * 0.2 + 0.2 * 15 + 8 / 30.0);
    EXPECT_EQ(d.text(), "difficulty 19.5 (0.62 notes/s, 40 % black keys, 20 % off the beat, range 15, 8 s)");
}

// A backing chord is compared by its top note with the lead note sounding at that moment, which
// may have started earlier. A note level with the lead is allowed; only one above it is warned of.
TEST(ScoreCompiler, WarnsOfABackingAboveTheLeadNoteItSoundsWith) {
    std::vector<std::string> got;
    const scorec::Song song =
        parsed(header() +
               "lead:\n"
               "| e4 2  c4 2 |\n"        // bar 1: the g3+e4 chord is level with e4, then above c4
               "| r 2  g3 2 |\n"         // bar 2: over a lead rest anything goes; b3 is above g3
               "| g4+c4 4 |\n"           // bar 3: a lead chord counts by its top note
               "meter: 2/4\n| c4 2 |\n"  // bar 5: its c4 is held over a score bar's end (the 2/4
                                         // bar makes score bars of 2 beats)
               "meter: 4/4\n| c4 4 |\n"
               "backing:\n"
               "| g3+e4 2  e3+g3+d4 2 |\n"
               "| c5 2  g2+d3+b3 2 |\n"
               "| e3+g4 4 |\n"
               "meter: 2/4\n| c3 1  e3+g3 1 |\n"
               "meter: 4/4\n| c3 2  c3+d4 2 |\n");
    for (const scorec::Problem& p : scorec::registerWarnings(song)) got.push_back(p.text());
    // Bars are numbered as in the source. The last warning says bar 5, although with score bars of
    // two beats that chord lies in the ninth. Each text names two lines: the backing bar's at the
    // front and the lead bar's at the end.
    EXPECT_EQ(
        got, (std::vector<std::string>{
                 "x.song:16: bar 1 (backing): top note d4 is above the lead note c4 it sounds with (line 8)",
                 "x.song:17: bar 2 (backing): top note b3 is above the lead note g3 it sounds with (line 9)",
                 "x.song:22: bar 5 (backing): top note d4 is above the lead note c4 it sounds with (line 14)",
             }));
}

// A temporary song library on disk.
class LibraryTest : public testing::Test {
protected:
    // The process id and the test's name keep tests that run at the same time in separate folders.
    // The folder is cleared first because a run that was cut short may have left files under the
    // same name.
    void SetUp() override {
        root_ =
            fs::path(testing::TempDir()) / ("scorec_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "songs");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes one source file into a list folder, creating the folder if needed. The default voices
    // have one bar each. The file name and the file field are given separately so that a test can
    // make them disagree.
    void source(const std::string& list, const std::string& fileName, const std::string& name,
                const std::string& file, const std::string& voices = "lead:\n| c4 4 |\nbacking:\n| c3 4 |\n",
                const std::string& level = "lv 1") {
        fs::create_directories(root_ / "songs" / list);
        std::string text = header(name, file) + voices;
        // Replaces the first "lv 1" in the text, which is the level line only as long as neither
        // the name nor the file field, which stand before it, contains those characters.
        text.replace(text.find("lv 1"), 4, level);
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before a test builds the library.
        std::ofstream(root_ / "songs" / list / fileName) << text;
    }
    std::string songs() const { return (root_ / "songs").string(); }
    std::string assets() const { return (root_ / "assets").string(); }
    // Turns the problems into plain strings, so that a whole list can be compared at once and a
    // mismatch prints readable text.
    std::vector<std::string> problemTexts(const std::vector<scorec::Problem>& problems) {
        std::vector<std::string> texts;
        for (const scorec::Problem& p : problems) texts.push_back(p.text());
        return texts;
    }

    fs::path root_;
};

// The second song is written to disk before the first, so the order in the list must come from the
// place number in the file name.
TEST_F(LibraryTest, BuildsListsInPlaceOrderAndWritesThePackage) {
    source("gudian", "02_b.song", "Second", "b.xml");
    source("gudian", "01_a.song", "First", "a.xml");
    source("minyue", "01_c.song", "\xE8\x8C\x89\xE8\x8E\x89\xE8\x8A\xB1", "c.xml");
    scorec::Library library;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::buildLibrary(songs(), library, problems)) << problemTexts(problems)[0];
    // An entry is the level in angle brackets, then the file, "=" and the name, with "-" as the
    // divider. This is why the header refuses those characters in the name and the level.
    EXPECT_EQ(library.files.at("gudian.txt"), "<lv 1>-a.xml=First-\n<lv 1>-b.xml=Second-\n");
    EXPECT_EQ(library.files.at("minyue.txt"), "<lv 1>-c.xml=\xE8\x8C\x89\xE8\x8E\x89\xE8\x8A\xB1-\n");
    // A list without songs still gets its file, empty, so the package has the same five list files
    // whatever the sources hold.
    EXPECT_EQ(library.files.at("dongman.txt"), "");
    EXPECT_EQ(library.files.size(), 8u);  // three scores and five lists
    EXPECT_EQ(parseScoreFile(library.files.at("gangxml/b.xml")).barCount, 1);

    std::vector<std::string> report;
    std::string error;
    fs::create_directories(root_ / "assets" / "gangxml");
    // A score that no source makes, put there before the library is written. Writing must remove
    // it, not just add the new files.
    std::ofstream(root_ / "assets" / "gangxml" / "old.xml") << "stale";
    ASSERT_TRUE(scorec::writeLibrary(library, assets(), report, error)) << error;
    EXPECT_FALSE(fs::exists(root_ / "assets" / "gangxml" / "old.xml"));
    EXPECT_TRUE(scorec::compareLibrary(library, assets()).empty());

    // The package check notices an edited score and a stray one.
    std::ofstream(root_ / "assets" / "gangxml" / "a.xml") << "edited";
    std::ofstream(root_ / "assets" / "gangxml" / "z.xml") << "stray";
    EXPECT_EQ(scorec::compareLibrary(library, assets()),
              (std::vector<std::string>{"gangxml/a.xml: differs from what the compiler makes of the sources",
                                        "gangxml/z.xml: made from no source"}));
}

// Everything here is a warning, not a problem: the build succeeds and still delivers all four
// songs.
TEST_F(LibraryTest, WarnsOfAListOutOfDifficultyOrLevelOrder) {
    source("gudian", "01_a.song", "Busy", "a.xml", "lead:\n| c4 1  d4 1  e4 1  f4 1 |\nbacking:\n| c3 4 |\n");
    source("gudian", "02_b.song", "Calm", "b.xml");
    source("gudian", "03_c.song", "Calm too", "c.xml", "lead:\n| c4 4 |\nbacking:\n| c3 4 |\n", "lv 0");
    source("minyue", "01_d.song", "Under", "d.xml", "lead:\n| c4 4 |\nbacking:\n| e4 4 |\n");
    scorec::Library library;
    std::vector<scorec::Problem> problems;
    ASSERT_TRUE(scorec::buildLibrary(songs(), library, problems)) << problemTexts(problems)[0];
    const std::string s = songs();
    // Busy has 4 notes in 2 s and a range of 5 semitones: 20 + 1 + 0.07 = 21.1. Calm has one note:
    // 5 + 0.07 = 5.1, hence the warning. Calm too is exactly as hard as Calm, so only its lower
    // level is named. The warnings follow the fixed order of the lists, not the alphabet.
    EXPECT_EQ(
        library.warnings,
        (std::vector<std::string>{
            "list liuxingyinyue has no songs",
            "list ershihuiyi has no songs",
            s + "/gudian/02_b.song: difficulty 5.1 is below 21.1 of " + s +
                "/gudian/01_a.song before it (a list runs from the easiest song to the hardest)",
            s + "/gudian/03_c.song: level \"lv 0\" after \"lv 1\" of " + s + "/gudian/02_b.song",
            "list dongman has no songs",
            s + "/minyue/01_d.song:10: bar 1 (backing): top note e4 is above the lead note c4 it sounds with "
                "(line 8)",
        }));
    ASSERT_EQ(library.songs.size(), 4u);
    EXPECT_EQ(library.songs[1].name, "Calm");
    EXPECT_EQ(library.songs[1].measure,
              "difficulty 5.1 (0.50 notes/s, 0 % black keys, 0 % off the beat, range 0, 2 s)");
}

// Each source after the first breaks one rule or takes part in a clash; gudian/01_a.song is the
// valid one that the clashes across lists point back to.
TEST_F(LibraryTest, RefusesClashesAndMisplacedSources) {
    source("gudian", "01_a.song", "Same", "a.xml");
    source("dongman", "01_a.song", "Third", "a.xml");  // file used twice across lists
    source("minyue", "01_b.song", "Same", "b.xml");    // name used twice across lists
    source("minyue", "02_c.song", "Other", "a.xml");   // file name differs from the source's
    source("minyue", "03_d.song", "Star", "d.xml");
    source("minyue", "04_e.song", "LittleStar", "e.xml");  // "Star" ends "LittleStar" in one list
    source("minyue", "4_f.song", "F", "f.xml");            // not NN_
    source("minyue", "03_g.song", "G", "g.xml");           // place taken
    source("elsewhere", "01_h.song", "H", "h.xml");        // unknown list folder
    scorec::Library library;
    std::vector<scorec::Problem> problems;
    EXPECT_FALSE(scorec::buildLibrary(songs(), library, problems));
    const std::string s = songs();
    // The order is part of the check: unknown folders first, then faults of a source's file name
    // or place, then name endings within a list, then clashes across lists. A clash is reported at
    // the later song and names the earlier one. 02_c.song also uses a.xml, but is reported only
    // for not matching its own name.
    EXPECT_EQ(
        problemTexts(problems),
        (std::vector<std::string>{
            s + "/elsewhere: unknown list folder (expected one of liuxingyinyue, ershihuiyi, gudian, "
                "dongman, minyue)",
            s + "/minyue/02_c.song: file: a.xml does not match the source name (expected c.xml)",
            s + "/minyue/03_g.song: place 03 is taken by " + s + "/minyue/03_d.song",
            s + "/minyue/4_f.song: source file name must be NN_<file>.song (e.g. 01_xiaoxingxing.song)",
            s + "/minyue/03_d.song: name \"Star\" is the end of the name \"LittleStar\" in the same list (" +
                s + "/minyue/04_e.song)",
            s + "/dongman/01_a.song: file \"a.xml\" is also used by " + s + "/gudian/01_a.song",
            s + "/minyue/01_b.song: name \"Same\" is also used by " + s + "/gudian/01_a.song",
        }));
}

}  // namespace
