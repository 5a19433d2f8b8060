// The challenge mode's screen-free rules: lanes, the key of a note, the judgement bands, the run
// score and rating, and the next song of a list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/challenge/play_rules.h"
#include "game/challenge/run_result.h"

namespace {

using play_rules::Judgement;

// The letters c d e f g a b stand 150 points apart starting at 200, and a trailing m moves the
// note 80 points right onto the b picture: f4 falls at 650, f4m at 730. The octave digit plays no
// part, so c1 and c8 share a lane.
TEST(PlayRules, Lanes) {
    struct Case {
        const char* name;
        const char* picture;  // nullptr: no lane
        float x;
    };
    // The rows with nullptr are the refusals: e and b have no raised lane, x is no note letter, a
    // capital C does not match, and a name must begin with its letter, so a leading > is refused
    // too.
    const Case cases[] = {
        {"c4", "drop1.png", 200},   {"c1", "drop1.png", 200},    {"c8", "drop1.png", 200},
        {"d2", "drop2.png", 350},   {"e5", "drop3.png", 500},    {"f3", "drop4.png", 650},
        {"g6", "drop5.png", 800},   {"a0", "drop6.png", 950},    {"b7", "drop7.png", 1100},
        {"c4m", "drop1b.png", 280}, {"d3m", "drop2b.png", 430},  {"f1m", "drop4b.png", 730},
        {"g2m", "drop5b.png", 880}, {"a6m", "drop6b.png", 1030}, {"cm", "drop1b.png", 280},
        {"e4m", nullptr, 0},        {"b2m", nullptr, 0},         {"x4", nullptr, 0},
        {"", nullptr, 0},           {"C4", nullptr, 0},          {">c4", nullptr, 0},
    };
    for (const Case& c : cases) {
        auto lane = play_rules::laneOf(c.name);
        if (!c.picture) {
            EXPECT_FALSE(lane) << c.name;
            continue;
        }
        // This has to stop the test on failure, because the next checks dereference lane.
        ASSERT_TRUE(lane) << c.name;
        EXPECT_STREQ(lane->picture, c.picture) << c.name;
        EXPECT_EQ(lane->x, c.x) << c.name;
    }
}

// The key keeps the letter and the m and drops the octave and the extension, so c4m.mp3 gives cm.
// An empty name gives an empty key.
TEST(PlayRules, KeyOfANote) {
    const std::pair<const char*, const char*> cases[] = {
        {"c4.mp3", "c"}, {"c4m.mp3", "cm"}, {"a7m.mp3", "am"},
        {"g1.mp3", "g"}, {"cm.mp3", "c."},  // a raised name without octave matches no key
        {"c.mp3", "c"},  {"", ""},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(play_rules::keyOfNote(name), key) << name;
}

TEST(PlayRules, JudgementBands) {
    // nextafter returns the neighbouring float in the direction of its second argument, so these
    // values miss a band edge by the smallest possible step and show which side the edge itself
    // belongs to.
    const float below270 = std::nextafter(270.0f, 0.0f), above350 = std::nextafter(350.0f, 1000.0f);
    const float above280 = std::nextafter(280.0f, 1000.0f), below340 = std::nextafter(340.0f, 0.0f);
    // Heights fall from Early to Late, and each edge belongs to the better judgement: 340 and 280
    // are Perfect, 350 and 270 are Good. NaN compares false with every number, so its Early row
    // also pins how the comparisons are written: a chain that asked for y > 350 first would let
    // NaN through to a later band.
    const std::pair<float, Judgement> cases[] = {
        {720, Judgement::Early},
        {above350, Judgement::Early},
        {350, Judgement::Good},
        {std::nextafter(340.0f, 1000.0f), Judgement::Good},
        {340, Judgement::Perfect},
        {below340, Judgement::Perfect},
        {310, Judgement::Perfect},
        {above280, Judgement::Perfect},
        {280, Judgement::Perfect},
        {std::nextafter(280.0f, 0.0f), Judgement::Good},
        {270, Judgement::Good},
        {below270, Judgement::Late},
        {184, Judgement::Late},
        {-1e9f, Judgement::Late},
        {std::numeric_limits<float>::quiet_NaN(), Judgement::Early},
    };
    for (const auto& [y, expected] : cases) EXPECT_EQ(play_rules::judgeHeight(y), expected) << y;
    // The picture numbers do not follow the order of the bands, so they cannot be derived from a
    // judgement's position.
    EXPECT_STREQ(play_rules::judgementPicture(Judgement::Early), "BingGo_2.png");
    EXPECT_STREQ(play_rules::judgementPicture(Judgement::Good), "BingGo_1.png");
    EXPECT_STREQ(play_rules::judgementPicture(Judgement::Perfect), "BingGo_3.png");
    EXPECT_STREQ(play_rules::judgementPicture(Judgement::Late), "BingGo_4.png");
}

TEST(PlayRules, TheBandsInTimeSinceTheSpawn) {
    // The fall is linear, 268 points a second: the band edges in seconds, to the millisecond.
    auto yAt = [](double t) {
        // Interpolates from the spawn height to the end height by the share of the fall time that
        // has passed.
        return static_cast<float>(play_rules::kSpawnY +
                                  (play_rules::kEndY - play_rules::kSpawnY) * t / play_rules::kFallSeconds);
    };
    // At 268 points a second the 10 points of upper Good last about 37 ms, from 1.381 to 1.418 s,
    // and the 60 points of Perfect about 224 ms, up to 1.642 s. The samples sit within two
    // milliseconds of those edges.
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.380)), Judgement::Early);
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.382)), Judgement::Good);
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.419)), Judgement::Perfect);
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.53)), Judgement::Perfect);
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.641)), Judgement::Perfect);
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.643)), Judgement::Good);
    EXPECT_EQ(play_rules::judgeHeight(yAt(1.680)), Judgement::Late);
}

// The score is the percentage of perfect and good notes among all four counts: 5 + 3 of 10 gives
// 80. Early and missed notes only enlarge the total.
TEST(RunResult, ScoreAndRating) {
    struct Case {
        int32_t perfect, good, early, miss, score;
        const char* rating;
    };
    // The ratings change at 60, 70 and 80, and the rows 59, 69 and 79 hold the last score below
    // each step. In the row of two thousand millions the total alone exceeds int32_t, so the sum
    // needs a wider type.
    const Case cases[] = {
        {5, 3, 1, 1, 80, "Ratings_4.png"},
        {2, 1, 0, 2, 60, "Ratings_6.png"},
        {7, 0, 3, 0, 70, "Ratings_5.png"},
        {69, 0, 0, 31, 69, "Ratings_6.png"},
        {10, 0, 0, 0, 100, "Ratings_4.png"},
        {0, 0, 0, 12, 0, "Ratings_7.png"},
        {0, 0, 12, 0, 0, "Ratings_7.png"},
        {1, 1, 1, 0, 66, "Ratings_6.png"},  // truncated, not rounded
        {0, 0, 0, 0, 0, "Ratings_7.png"},   // no judged note
        {59, 0, 41, 0, 59, "Ratings_7.png"},
        {79, 0, 0, 21, 79, "Ratings_5.png"},
        {2000000000, 0, 0, 2000000000, 50, "Ratings_7.png"},  // no overflow
    };
    for (const Case& c : cases) {
        const int32_t score = runScore(c.perfect, c.good, c.early, c.miss);
        EXPECT_EQ(score, c.score) << c.perfect << " " << c.good << " " << c.early << " " << c.miss;
        EXPECT_STREQ(ratingPicture(score), c.rating) << score;
    }
}

// A list line holds the level in angle brackets, then the path between - and =, then the name up
// to the closing - and line feed.
TEST(RunResult, NextSongOfAList) {
    const std::string list = "<lv 1>-a.xml=Alpha-\n<lv 2>-b.xml=Beta-\n<lv 3>-c.xml=Gamma-\n";
    struct Case {
        const char* what;
        std::string text, played;
        bool found;
        std::string name, path;
    };
    // The played name must match from its = onwards. If Beta were found inside BigBeta, that row
    // would give Wrong and y.xml instead of Gamma and c.xml.
    const Case cases[] = {
        {"first to second", list, "Alpha", true, "Beta", "b.xml"},
        {"second to third", list, "Beta", true, "Gamma", "c.xml"},
        {"the last song has none", list, "Gamma", false, "", ""},
        {"a song not in the list", list, "Delta", false, "", ""},
        {"an empty list", "", "Alpha", false, "", ""},
        {"a last line without its line feed is not found", "<lv 1>-a.xml=Alpha-\n<lv 2>-b.xml=Beta-", "Beta",
         false, "", ""},
        {"the tail of a longer name is another song", "<lv 1>-x.xml=BigBeta-\n<lv 1>-y.xml=Wrong-\n" + list,
         "Beta", true, "Gamma", "c.xml"},
        {"an empty line after the song is passed over by the cuts",
         "<lv 1>-a.xml=Alpha-\n\n<lv 2>-b.xml=Beta-\n", "Alpha", true, "Beta", "b.xml"},
        {"nothing but empty lines after it", "<lv 1>-a.xml=Alpha-\n\n\n", "Alpha", false, "", ""},
        {"a next line without a path", "<lv 1>-a.xml=Alpha-\n<lv 2>=Beta-\n", "Alpha", true, "Beta", "\n"},
    };
    for (const Case& c : cases) {
        auto next = nextSongAfter(c.text, c.played);
        // Ends the test on a mismatch, so next is read below only in rows that expect a song.
        ASSERT_EQ(next.has_value(), c.found) << c.what;
        if (!next) continue;
        EXPECT_EQ(next->name, c.name) << c.what;
        EXPECT_EQ(next->path, c.path) << c.what;
    }
}

}  // namespace
