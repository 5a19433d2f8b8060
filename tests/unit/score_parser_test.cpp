// The score parser: the worked example step by step and the edge cases of the grammar.
#include "game/challenge/score_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "game/app/text_helpers.h"

namespace {

// One note as the score text has it: chunk("c4", "250") gives "<sc4</s><d250</d></no>". An empty
// name makes a rest.
std::string chunk(const std::string& name, const std::string& gap) {
    return "<s" + name + "</s><d" + gap + "</d></no>";
}

// The example score: header 995; voice 1 = [c4/250 e4/250 g4/500] [c5m/0] and a lone ">" bar;
// voice 2 = [c3/1000] [rest/1000] and a lone ">" bar; nothing after the second "</part>".
std::string workedExample() {
    // The bars are closed with "</nu>", but the terminator the parser cuts at is "</nu". The ">"
    // left over before "</part>" becomes the extra empty bar of either voice.
    return "<tou>995</tou>" + chunk("c4", "250") + chunk("e4", "250") + chunk("g4", "500") + "</nu>" +
           chunk("c5m", "0") + "</nu>" + "</part>" + chunk("c3", "1000") + "</nu>" + chunk("", "1000") +
           "</nu>" + "</part>";
}

// Builds the expected record with both keys, even for a rest, whose "s" is present but empty.
NoteRecord note(const std::string& s, const std::string& d) {
    return NoteRecord{{"s", s}, {"d", d}};
}

TEST(ScoreParser, WorkedExample) {
    const ParsedScore score = parseScore(workedExample());
    EXPECT_EQ(score.headerText, "995");
    EXPECT_EQ(score.headerValue, 995.0f);
    // (995 + 5) / 1000 is exactly 1, so the float can be compared directly.
    EXPECT_EQ(score.barInterval, 1.0f);
    // An ASSERT, because the lines below index into the bars.
    ASSERT_EQ(score.leadBars.size(), 3u);
    EXPECT_EQ(score.leadBars[0], (Bar{note("c4", "250"), note("e4", "250"), note("g4", "500")}));
    EXPECT_EQ(score.leadBars[1], (Bar{note("c5m", "0")}));
    EXPECT_EQ(score.leadBars[2], Bar{});
    ASSERT_EQ(score.backingBars.size(), 3u);
    EXPECT_EQ(score.backingBars[0], (Bar{note("c3", "1000")}));
    EXPECT_EQ(score.backingBars[1], (Bar{note("", "1000")}));
    EXPECT_EQ(score.backingBars[2], Bar{});
    // The lone ">" counts as a bar although it holds no notes.
    EXPECT_EQ(score.barCount, 3);
    // Each record holds exactly "s" and "d".
    for (const Bar& bar : score.leadBars)
        for (const NoteRecord& n : bar) EXPECT_EQ(n.size(), 2u);
}

TEST(ScoreParser, WorkedExampleThroughTheScrambledFile) {
    std::string raw;
    // scramble reports failure through its result; without this check a failure would show up as a
    // parser fault.
    ASSERT_TRUE(scramble(workedExample(), raw));
    const ParsedScore score = parseScoreFile(raw);
    EXPECT_EQ(score.barCount, 3);
    EXPECT_EQ(score.leadBars[0][2], note("g4", "500"));
}

TEST(ScoreParser, AnythingAfterTheSecondVoiceEmptiesTheScore) {
    // A score is accepted only with exactly two voices. Whatever follows the second "</part>",
    // even a single newline such as an editor adds at the end of a file, makes a third piece, and
    // both voices are dropped.
    for (const std::string& tail : {std::string("\n"), std::string(" "), std::string("</part>")}) {
        const ParsedScore score = parseScore(workedExample() + tail);
        EXPECT_EQ(score.barCount, 0) << tail;
        EXPECT_TRUE(score.leadBars.empty());
        EXPECT_TRUE(score.backingBars.empty());
        EXPECT_EQ(score.barInterval, 1.0f) << "the header still sets the interval";
    }
}

struct EdgeCase {
    const char* what;
    std::string text;
    // The expected bars: {} is a voice without bars, as in a rejected score, while {{}} is a voice
    // with one empty bar.
    Voice lead, backing;
};

// A fixed, valid header, so that a row differs from the others only in what follows it.
const std::string kHead = "<tou>100</tou>";

// The "x" after "</part>" in many rows is filler: it holds no note, but without it the text would
// have a single voice and the score would be empty. It is read as one empty backing bar, hence the
// {{}}. Where "</s" is missing, the name runs to the end of the chunk and takes the duration with
// it: "<sc4<d5" gives the name "c4<d5" and the gap "5".
const EdgeCase kEdgeCases[] = {
    {"one </part> with a rest after it: two voices",
     kHead + chunk("c4", "1") + "</nu</part>" + chunk("d4", "2"),
     {{note("c4", "1")}},
     {{note("d4", "2")}}},
    {"a single voice is no score", kHead + chunk("c4", "1") + "</nu</part>", {}, {}},
    {"three voices are no score", kHead + "</part>a</part>b", {}, {}},
    {"empty bars between terminators",
     kHead + "</nu</nu" + chunk("c4", "1") + "</nu</part>x</nu",
     {{}, {}, {note("c4", "1")}},
     {{}}},
    {"a '>' after the last bar terminator is one more, empty, bar",
     kHead + chunk("c4", "1") + "</nu></part>x",
     {{note("c4", "1")}, {}},
     {{}}},
    {"rests in both voices",
     kHead + chunk("", "5") + "</nu</part>" + chunk("", "7") + "</nu",
     {{note("", "5")}},
     {{note("", "7")}}},
    {"a '>' right after <s belongs to the name",
     kHead + "<s>c4</s><d1</d></no</nu</part>x",
     {{note(">c4", "1")}},
     {{}}},
    {"a </s before <s cuts to the chunk's end",
     kHead + "</s<sc4<d5</d</no</nu</part>x",
     {{note("c4<d5</d", "5")}},
     {{}}},
    {"a </s before <s cuts to the chunk's end even when another </s follows",
     kHead + "</s<sc4</s<d5</d</no</nu</part>x",
     {{note("c4</s<d5</d", "5")}},
     {{}}},
    {"missing </s and </d cut to the chunk's end",
     kHead + "<sc4<d5</no</nu</part>x",
     {{note("c4<d5", "5")}},
     {{}}},
    {"chunks lacking <s or <d are dropped", kHead + "<sc4</s></no<d5</d></no</nu</part>x", {{}}, {{}}},
    {"the header inside the first chunk does not disturb it",
     "<tou>9</tou><sd4</s><d3</d></part>x",
     {{note("d4", "3")}},
     {{}}},
    {"voice 2 with more bars than voice 1", kHead + "</nu</part>1</nu2</nu3", {{}}, {{}, {}, {}}},
};

TEST(ScoreParser, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        const ParsedScore score = parseScore(c.text);
        EXPECT_EQ(score.leadBars, c.lead) << c.what;
        EXPECT_EQ(score.backingBars, c.backing) << c.what;
        // The lead alone sets the bar count: the last row has one lead bar and three backing bars,
        // and the count is 1.
        EXPECT_EQ(score.barCount, static_cast<int32_t>(c.lead.size())) << c.what;
    }
}

TEST(ScoreParser, WithoutHeaderMarkerTheScoreIsEmpty) {
    // The marker is "<tou>" with its ">", so the third text, which has "<tou" followed by a note,
    // counts as having no header.
    for (const std::string& text :
         {std::string(), std::string("</part>x"), "<tou" + chunk("c4", "1") + "</nu</part>x"}) {
        const ParsedScore score = parseScore(text);
        EXPECT_EQ(score.barCount, 0);
        EXPECT_TRUE(score.leadBars.empty());
        EXPECT_TRUE(score.backingBars.empty());
        // Without a header the value is 0, and the added 5 ms remain: (0 + 5) / 1000.
        EXPECT_EQ(score.barInterval, 0.005f);
    }
    EXPECT_EQ(parseScoreFile("").barCount, 0);
}

TEST(ScoreParser, BarInterval) {
    struct Case {
        std::string header;
        float interval;
    };
    // Leading blanks are skipped, reading stops at the first character that cannot belong to a
    // number, and an exponent is understood: "2000.5xyz" is 2000.5 and "1e3" is 1000. A text
    // without a number counts as 0.
    const Case cases[] = {
        {"995", 1.0f},   {"0", 0.005f},    {"", 0.005f},
        {"abc", 0.005f}, {"  2395", 2.4f}, {"2000.5xyz", (2000.5f + 5.0f) / 1000.0f},
        {"1e3", 1.005f},
    };
    for (const Case& c : cases) {
        const ParsedScore score = parseScore("<tou>" + c.header + "</tou></part>x");
        // The comparison is exact, so the parser has to add the 5 before it divides by 1000;
        // dividing first can round to a neighbouring float.
        EXPECT_EQ(score.barInterval, c.interval) << c.header;
    }
    // Without "</tou" the header runs to the end of the text; strtod stops at the first bad byte.
    EXPECT_EQ(parseScore("<tou>995<sc4</s>").headerValue, 995.0f);
}

TEST(ScoreParser, GapsAreReadLikeTheCLibrary) {
    struct Case {
        const char* text;
        float gap;
    };
    const Case cases[] = {{"250", 250.0f}, {" 1.5ms", 1.5f}, {"", 0.0f},
                          {"x1", 0.0f},    {"0", 0.0f},      {"333.333", 333.333f}};
    for (const Case& c : cases) EXPECT_EQ(noteGap(note("c4", c.text)), c.gap) << c.text;
    // A record without the keys reads as a gap of 0 and an empty name and does not fail.
    EXPECT_EQ(noteGap(NoteRecord{}), 0.0f);
    EXPECT_EQ(noteName(NoteRecord{}), "");
}

TEST(ScoreParser, BackingBarForAShortBackingVoiceIsEmpty) {
    // The lead has two empty bars and then e4; the backing is a single bar, closed by the end of
    // the text and not by a terminator.
    const ParsedScore score =
        parseScore(kHead + "</nu</nu" + chunk("e4", "1") + "</nu</part>" + chunk("c3", "1"));
    ASSERT_EQ(score.barCount, 3);
    ASSERT_EQ(score.backingBars.size(), 1u);
    EXPECT_EQ(backingBarFor(score, 0), (Bar{note("c3", "1")}));
    // The lead sets the number of bars to play, so indexes past the end of a shorter backing are
    // normal and give an empty bar.
    EXPECT_TRUE(backingBarFor(score, 1).empty());
    EXPECT_TRUE(backingBarFor(score, 2).empty());
    // A negative index also gives an empty bar and does not reach into the vector.
    EXPECT_TRUE(backingBarFor(score, -1).empty());
}

}  // namespace
