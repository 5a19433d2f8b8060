// The keyboard strip's layout: note names, labels, black-key places and names, and the octave
// markers, checked at the ends, across the black-key gaps and over all 85 notes.
#include "game/keyboard/keyboard_layout.h"

#include <gtest/gtest.h>

#include <set>

#include "game/app/notes.h"

namespace {

// White keys are numbered 0 to 49, seven to an octave and 128 pixels apart, and names, labels,
// places and markers are all worked out from that index. A black key takes the index of the white
// key on its right, so c1m is 1. Its left edge lies 64 pixels before that white key. An index
// without a key gives an empty name.
TEST(KeyboardLayout, WhiteKeysRunC1ToC8WithTheirLabelsAndPlaces) {
    struct Case {
        int i;
        const char* note;
        const char* label;
    } cases[] = {{0, "c1", "C1"},  {1, "d1", "D1"},  {6, "b1", "B1"},  {7, "c2", "C2"},
                 {23, "e4", "E4"}, {24, "f4", "F4"}, {48, "b7", "B7"}, {49, "c8", "C8"}};
    for (const Case& c : cases) {
        EXPECT_EQ(whiteKeyNote(c.i), c.note) << c.i;
        EXPECT_EQ(whiteKeyLabel(c.i), c.label) << c.i;
    }
    EXPECT_EQ(whiteKeyPosition(0, 0), (engine::Vec2{0, 0}));
    EXPECT_EQ(whiteKeyPosition(49, 310), (engine::Vec2{49 * 128, 310}));
    EXPECT_EQ(labelPosition(49, 310), (engine::Vec2{49 * 128 + 65, 350}));
    EXPECT_EQ(whiteKeyNote(50), "");
    EXPECT_EQ(whiteKeyNote(-1), "");
}

TEST(KeyboardLayout, BlackKeysSitOnBoundariesExceptAroundEAndB) {
    // Indexes 0, 7, 14 and 49 are C keys, 3 and 10 are F keys; the boundary on their left has no
    // black key.
    for (int i : {0, 3, 7, 10, 14, 49}) EXPECT_FALSE(hasBlackKey(i)) << i;
    EXPECT_EQ(blackKeyNote(1), "c1m");
    EXPECT_EQ(blackKeyPosition(1, 0), (engine::Vec2{64, 128}));
    EXPECT_EQ(blackKeyNote(6), "a1m");
    EXPECT_EQ(blackKeyNote(8), "c2m");
    EXPECT_EQ(blackKeyNote(48), "a7m");
    EXPECT_EQ(blackKeyPosition(48, 310), (engine::Vec2{48 * 128 - 64, 438}));
    EXPECT_EQ(blackKeyNote(49), "");
}

TEST(KeyboardLayout, The85KeysAreExactlyThe85Notes) {
    std::vector<std::string> strip;
    for (int i = 0; i < kWhiteKeys; ++i) {
        // The black key goes in first because it lies left of white key i; swapping the two pushes
        // would give d1 before c1m.
        if (hasBlackKey(i)) strip.push_back(blackKeyNote(i));  // between white keys i - 1 and i
        strip.push_back(whiteKeyNote(i));
    }
    EXPECT_EQ(strip, noteNames());
    int blacks = 0;
    for (int i = 0; i < kWhiteKeys; ++i) blacks += hasBlackKey(i);
    // Five black keys in each of seven octaves make 35, which with 50 white keys gives 85.
    EXPECT_EQ(blacks, kBlackKeys);
}

TEST(KeyboardLayout, OctaveMarkersBySevensAndNoneOnC8) {
    const char* expected[] = {"lan.png", "danzi.png", "hong.png", "huang.png",
                              "hui.png", "qing.png",  "lv.png"};
    for (int i = 0; i < 49; ++i) EXPECT_EQ(markerPicture(i), expected[i / 7]) << i;
    EXPECT_EQ(markerPicture(49), "");
    std::set<std::string> distinct;
    for (int i = 0; i < 49; ++i) distinct.insert(markerPicture(i));
    EXPECT_EQ(distinct.size(), 7u);
}

}  // namespace
