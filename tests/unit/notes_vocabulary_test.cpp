// The 85 note names, sample paths, lanes and the 98-sample preload order.
#include <gtest/gtest.h>

#include <set>

#include "game/app/notes.h"

namespace {

// A note name is a letter, an octave digit and, for a raised note, a final "m"; its place in
// noteNames() is its place on the keyboard. The tests check that list first, then what is derived
// from it: the existence check, the sample path, the lane and the preload order. Preloading goes
// by letter rather than by keyboard position, so the two orders must not be mixed up.
TEST(Notes, EightyFiveNamesInKeyboardOrder) {
    const std::vector<std::string>& names = noteNames();
    ASSERT_EQ(names.size(), 85u);
    EXPECT_EQ(names.front(), "c1");
    EXPECT_EQ(names.back(), "c8");
    const std::vector<std::string> octave4 = {"c4",  "c4m", "d4",  "d4m", "e4",  "f4",
                                              "f4m", "g4",  "g4m", "a4",  "a4m", "b4"};
    const int c4 = noteIndex("c4");
    // Three octaves of 12 notes come before c4, hence 36. The check is fatal because the loop
    // below uses the value as an offset into names.
    ASSERT_EQ(c4, 36);
    for (std::size_t i = 0; i < octave4.size(); ++i) EXPECT_EQ(names[c4 + i], octave4[i]);
    EXPECT_EQ(names[83], "b7");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 85u);
}

TEST(Notes, WhichNamesExist) {
    struct Case {
        const char* name;
        bool exists;
    };
    // Matching is exact: upper case and a trailing space are refused, e and b have no raised form,
    // and octave 8 holds c8 alone.
    const Case cases[] = {
        {"c1", true},   {"c1m", true},   {"a3m", true},  {"b7", true},  {"c8", true},
        {"e4m", false}, {"b4m", false},  {"c8m", false}, {"d8", false}, {"c0", false},
        {"c9", false},  {"C4", false},   {"c4 ", false}, {"h4", false}, {"c", false},
        {"cm", false},  {"c4mm", false}, {"", false},    {"4c", false}, {"c4M", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isNoteName(c.name), c.exists) << c.name;
}

TEST(Notes, SamplePathsUseTheNameAsGiven) {
    EXPECT_EQ(notePath("c4m"), "1111/c4m.mp3");
    // The path is built without asking whether the note exists, so a name that isNoteName refuses,
    // like this one or e4m, still gets a path.
    EXPECT_EQ(notePath("c4 "), "1111/c4 .mp3");
    EXPECT_EQ(notePath("e4m"), "1111/e4m.mp3");
    EXPECT_EQ(drumPath("kick.ogg"), "jzg/kick.ogg");
    ASSERT_EQ(drumFiles().size(), 13u);
    EXPECT_EQ(drumFiles().front(), "closehh.ogg");
    EXPECT_EQ(drumFiles().back(), "bell.ogg");
}

TEST(Notes, LanesIgnoreTheOctave) {
    EXPECT_EQ(laneName("c1"), "c");
    EXPECT_EQ(laneName("c8"), "c");
    EXPECT_EQ(laneName("a3m"), "am");
    EXPECT_EQ(laneName("e5"), "e");
    EXPECT_EQ(laneName("e5m"), "");
    EXPECT_EQ(laneName("x"), "");
    std::set<std::string> lanes;
    for (const std::string& n : noteNames()) lanes.insert(laneName(n));
    // The 85 names fold into 12 lanes, and the set would also show an empty entry if some real
    // note had no lane.
    EXPECT_EQ(lanes,
              (std::set<std::string>{"c", "cm", "d", "dm", "e", "f", "fm", "g", "gm", "a", "am", "b"}));
}

TEST(Notes, PreloadOrder) {
    const std::vector<std::string>& order = preloadOrder();
    ASSERT_EQ(order.size(), 98u);
    std::vector<std::string> expected;
    // A raised note follows its plain one within the octave, so add('a', true) gives a1, a1m, a2,
    // a2m and so on, 14 paths, while add('b', false) gives 7.
    auto add = [&](char letter, bool raised) {
        for (int octave = 1; octave <= 7; ++octave) {
            const std::string base = std::string(1, letter) + std::to_string(octave);
            expected.push_back("1111/" + base + ".mp3");
            if (raised) expected.push_back("1111/" + base + "m.mp3");
        }
    };
    add('a', true);
    add('b', false);
    add('c', true);
    // The helper stops at octave 7, so c8 is added by hand, after c7m and before d1. That makes 5
    // x 14 + 2 x 7 + 1 = 85 piano samples, and 13 drums bring it to 98.
    expected.push_back("1111/c8.mp3");
    add('d', true);
    add('e', false);
    add('f', true);
    add('g', true);
    for (const char* drum : {"closehh", "crash1", "crash2", "floor", "kick", "openhh", "ride", "snare",
                             "splash", "tom1", "tom2", "tom3", "bell"}) {
        expected.push_back(std::string("jzg/") + drum + ".ogg");
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(order[0], "1111/a1.mp3");
    EXPECT_EQ(order[1], "1111/a1m.mp3");
    // Every piano sample is preloaded once; the count-in sound is not.
    std::set<std::string> unique(order.begin(), order.end());
    EXPECT_EQ(unique.size(), 98u);
    for (const std::string& n : noteNames()) EXPECT_TRUE(unique.count(notePath(n))) << n;
    EXPECT_FALSE(unique.count(kCountInSample));
}

}  // namespace
