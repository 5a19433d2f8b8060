// Edge cases of quwenben, quwenben2 and split2, and the properties of jiemi and scramble.
#include "game/app/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/app/scramble_scheme.h"

namespace {

using namespace std::string_literals;

struct CutCase {
    // Printed when a row fails. In these names L is the length of the start marker and n the
    // length of the text.
    const char* what;
    std::string text, start, end, expected;
};

// The rows fit one piece of index arithmetic. With the start marker found at p, the cut begins at
// p + L, while the end marker is searched from p itself. In "ab[cd" with an empty end both are
// found at 2, so the length 2 - 3 wraps round and the rest, "cd", is kept. A missing start behaves
// as if p + L had wrapped to L - 1: for "<tou>" in "abcdef" that is 4, which leaves "ef".
const CutCase kQuwenbenCases[] = {
    {"song line: path", "<lv 1>-a.xml=Song-", "-", "=", "a.xml"},
    {"song line: name", "<lv 1>-a.xml=Song-", "=", "-", "Song"},
    {"song line: level", "<lv 1>-a.xml=Song-", "<", ">", "lv 1"},
    {"first occurrence of start, first end after it", "x[a]y[b]", "[", "]", "a"},
    {"one-byte start missing: whole text", "abc", "[", "]", "abc"},
    {"empty text, one-byte start", "", "[", "]", ""},
    {"end missing: rest after start", "ab[cd", "[", "]", "cd"},
    {"end is a tail of start: found inside the marker", "x Song-\nnext\nlast", "Song-\n", "\n", "next\nlast"},
    {"empty end: found at the marker itself", "ab[cd", "[", "", "cd"},
    {"empty start occurs at 0", "abc]d", "", "]", "abc"},
    {"empty start and empty end", "abc", "", "", ""},
    {"end overlapping start's last byte", "a<tou>x", "<tou>", ">", "x"},
    {"multi-byte start missing: text from L-1", "abcdef", "<tou>", "</tou", "ef"},
    {"missing start with L-1 == n", "abcd", "<tou>", "</tou", ""},
    {"missing start with L-1 > n", "ab", "<tou>", "</tou", ""},
    {"missing start, empty text", "", "<tou>", "</tou", ""},
    {"header cut", "<tou>995</tou><sc4</s>", "<tou>", "</tou", "995"},
    {"UTF-8 bytes are plain bytes", "=\xE5\xB0\x8F\xE6\x98\x9F-", "=", "-", "\xE5\xB0\x8F\xE6\x98\x9F"},
};

TEST(TextHelpers, Quwenben) {
    for (const CutCase& c : kQuwenbenCases) {
        EXPECT_EQ(quwenben(c.text, c.start, c.end), c.expected) << c.what;
    }
}

// Here the last start marker counts, and the end is searched only from there. In "x.jpg/page" the
// ".jpg" at 1 lies before the "/" at 5, so it does not end the cut. With no "/" at all, "page.jpg"
// keeps its extension although the end marker is present.
const CutCase kQuwenben2Cases[] = {
    {"page name from a .jpg URL", "http://h/p/a/page12.jpg", "/", ".jpg", "page12"},
    {"other extension: whole last segment", "http://h/p/a/page12.png", "/", ".jpg", "page12.png"},
    {"empty end: everything after the last start", "a/b/c.jpg", "/", "", "c.jpg"},
    {"last occurrence, end searched from there", "[a][b]", "[", "]", "b"},
    {"end only before the last start", "x.jpg/page", "/", ".jpg", "page"},
    {"one-byte start missing: whole text", "page.jpg", "/", ".jpg", "page.jpg"},
    {"multi-byte start missing with L-1 > n", "a", "abc", "x", ""},
    {"multi-byte start missing", "abcdef", "//", "x", "bcdef"},
    {"empty start is found at the end", "abc", "", "x", ""},
};

TEST(TextHelpers, Quwenben2) {
    for (const CutCase& c : kQuwenben2Cases) {
        EXPECT_EQ(quwenben2(c.text, c.start, c.end), c.expected) << c.what;
    }
}

struct SplitCase {
    const char* what;
    std::string text, separator;
    std::vector<std::string> expected;
};

// With a non-empty separator, each hit closes a piece, even an empty one, and the text after the
// last hit counts only if it is not empty. "aaa" cut by "aa" hits at 0, goes on from 2 and leaves
// "a".
const SplitCase kSplitCases[] = {
    {"final line feed adds no piece", "a\nb\n", "\n", {"a", "b"}},
    {"two line feeds in a row: empty piece", "a\n\nb", "\n", {"a", "", "b"}},
    {"leading line feed: empty first piece", "\na", "\n", {"", "a"}},
    {"no separator: the text itself", "abc", "\n", {"abc"}},
    {"empty text: no piece", "", "\n", {}},
    {"two line feeds: two empty pieces", "\n\n", "\n", {"", ""}},
    {"empty separator: n empty pieces", "abc", "", {"", "", ""}},
    {"empty separator, empty text", "", "", {}},
    {"multi-byte separator", "x</part>y</part>", "</part>", {"x", "y"}},
    {"text after the last separator", "x</part>y</part>\n", "</part>", {"x", "y", "\n"}},
    {"separator longer than text", "ab", "</part>", {"ab"}},
    {"overlapping candidates advance past each hit", "aaa", "aa", {"", "a"}},
};

TEST(TextHelpers, Split2) {
    for (const SplitCase& c : kSplitCases) {
        EXPECT_EQ(split2(c.text, c.separator), c.expected) << c.what;
    }
}

TEST(TextHelpers, DebugNumbersGoToTheLogNotStandardOutput) {
    engine::Log log;
    engine::setDefaultLog(&log);
    testing::internal::CaptureStdout();
    quwenben("ab[cd]", "[", "]");
    split2("a\nb", "\n");
    const std::string out = testing::internal::GetCapturedStdout();
    // The log is a local object, so the default must stop pointing at it before the test returns.
    engine::setDefaultLog(nullptr);
    EXPECT_EQ(out, "");
    // In "ab[cd]" the start marker is at 2 and the end marker at 5.
    EXPECT_NE(log.lines().find("quwenben 2 5"), std::string::npos) << log.lines();
    EXPECT_NE(log.lines().find("split2 last piece: b"), std::string::npos) << log.lines();
}

TEST(Jiemi, StopsAtFirstNulAndKeepsLength) {
    EXPECT_EQ(jiemi(""), "");
    // The s suffix keeps the bytes after the NUL in the argument; a plain literal would already
    // end there, and the test would prove nothing.
    EXPECT_EQ(jiemi("abc\0def"s).size(), 3u);
    EXPECT_EQ(jiemi("\0abc"s), "");
    const std::string text(1000, 'x');
    EXPECT_EQ(jiemi(text).size(), text.size());
}

TEST(Jiemi, AddsThePositionShiftModulo256) {
    const int p = scramble_scheme::kScramblePeriod, c = scramble_scheme::kScrambleOffset;
    std::string in;
    // The bytes cycle through 0xFF, 0xFE and 0xFD. None is NUL, which would stop jiemi early, and
    // all are high enough that a shift of 3 or more carries them past 255. Three periods show that
    // the shift starts again at each one.
    for (int i = 0; i < 3 * p; ++i) in += static_cast<char>(0xFF - i % 3);
    const std::string out = jiemi(in);
    for (int i = 0; i < 3 * p; ++i) {
        const int expected = (0xFF - i % 3 + i % p + c) % 256;
        EXPECT_EQ(static_cast<unsigned char>(out[i]), expected) << "byte " << i;
    }
}

TEST(Scramble, RoundTripsEveryTextByteAtEveryPhase) {
    // Every byte a text file holds (tab, line feed, carriage return, printable ASCII, the bytes of
    // UTF-8 sequences), each at every position of the shift cycle.
    std::vector<unsigned char> textBytes = {'\t', '\n', '\r'};
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 32; b < 256; ++b) textBytes.push_back(static_cast<unsigned char>(b));
    std::string plain;
    for (int phase = 0; phase < scramble_scheme::kScramblePeriod; ++phase) {
        for (unsigned char b : textBytes) {
            // Pads until the next byte lands on this phase. After a byte at phase 0 the size is 1,
            // so period - 1 fillers follow before the next one.
            while (plain.size() % scramble_scheme::kScramblePeriod != static_cast<std::size_t>(phase))
                plain += 'x';
            plain += static_cast<char>(b);
        }
    }
    std::string scrambled;
    // This holds only while no shift equals the text byte or filler at its position, since
    // scramble refuses such a byte. Changing the period or the offset can therefore break it.
    ASSERT_TRUE(scramble(plain, scrambled));
    EXPECT_EQ(scrambled.size(), plain.size());
    // A NUL in the scrambled text would make jiemi stop there and lose the rest.
    EXPECT_EQ(scrambled.find('\0'), std::string::npos);
    EXPECT_EQ(jiemi(scrambled), plain);
}

TEST(Scramble, RefusesWhatJiemiCouldNotRestore) {
    std::string scrambled = "unchanged";
    // A value no case here expects, so the 2 below must come from the call.
    std::size_t bad = 99;
    EXPECT_FALSE(scramble("ab\0c"s, scrambled, &bad));
    EXPECT_EQ(bad, 2u);
    EXPECT_EQ(scrambled, "unchanged");
    // The byte equal to the shift at its position would become NUL.
    for (int i = 0; i < scramble_scheme::kScramblePeriod; ++i) {
        // The filler must be accepted at every earlier position, or the reported index would be
        // smaller than i.
        std::string plain(i, 'a');
        plain += static_cast<char>(scramble_scheme::shiftAt(i));
        EXPECT_FALSE(scramble(plain, scrambled, &bad)) << "position " << i;
        EXPECT_EQ(bad, static_cast<std::size_t>(i));
    }
    // Empty text is a success, so the output is overwritten, unlike after a refusal.
    EXPECT_TRUE(scramble("", scrambled));
    EXPECT_EQ(scrambled, "");
}

}  // namespace
