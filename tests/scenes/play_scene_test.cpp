// The play scene on the fixed clock: the worked example's timeline, the judgement of taps, the end
// of the run, the back button, and scores the parser accepts but the scene must handle with care.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <regex>

#include "challenge_fixture.h"
#include "engine/core/log.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "game/app/session.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/ti_shi.h"
#include "scene_harness.h"

namespace {

using challenge::note;
using challenge::score;

// Where a finger lands on each key: low on the white keys, in the middle of the black ones.
engine::Vec2 keyPoint(const std::string& key) {
    static const std::map<std::string, engine::Vec2> points = {
        {"c", {189, 60}},   {"d", {339, 60}},   {"e", {489, 60}},   {"f", {639, 60}},
        {"g", {789, 60}},   {"a", {939, 60}},   {"b", {1089, 60}},  {"cm", {268, 200}},
        {"dm", {418, 200}}, {"fm", {718, 200}}, {"gm", {868, 200}}, {"am", {1018, 200}}};
    return points.at(key);
}

struct Spawn {
    int tag;
    std::string name;
    float x;
    double time;
};

class PlayScene : public ::testing::Test {
protected:
    PlayScene() : audioLog(package.path() + "-audio.jsonl"), harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
    }
    ~PlayScene() override { std::filesystem::remove(audioLog); }

    // Starts the play scene on `plainScore` (or on a file that is not there).
    void start(const std::optional<std::string>& plainScore) {
        if (plainScore) package.addScore("fixture.xml", *plainScore);
        lujing = "fixture.xml";
        mis = fenperfect = fengood = fenqiangpai = 7;  // the scene must reset them
        harness.director().runWithScene(GameScene::createScene());
    }
    GameScene* scene() { return harness.screen<GameScene>(); }

    // One frame, noting the lead notes that appeared in it.
    void frame() {
        harness.frame();
        GameScene* game = scene();
        if (!game) return;
        for (const auto& live : game->liveNotesForTest()) {
            bool known = false;
            for (const Spawn& s : spawns) known = known || s.tag == live->tag();
            if (!known)
                spawns.push_back({live->tag(), live->name(), live->position().x, harness.director().time()});
        }
    }
    void runUntil(double seconds) {
        while (harness.director().time() + 1e-9 < seconds) frame();
    }
    // The live note with `tag`, or null.
    std::shared_ptr<engine::Picture> live(int tag) {
        for (const auto& n : scene()->liveNotesForTest())
            if (n->tag() == tag) return n;
        return nullptr;
    }
    // A finger down on `key` (sent with the next frame), then up after one more frame.
    void tapKey(const std::string& key, int finger = 1) {
        engine::Vec2 p = keyPoint(key);
        harness.director().touchBegan(finger, p);
        frame();
        harness.director().touchEnded(finger, p);
        frame();
    }
    std::vector<std::string> plays() {
        std::vector<std::string> paths;
        for (const auto& e : challenge::readAudioLog(audioLog))
            if (e.op == "play") paths.push_back(e.path);
        return paths;
    }
    // The shown judgement picture, or "" when none is up.
    std::string shownJudgement() {
        for (const auto& child : scene()->children()) {
            auto* picture = dynamic_cast<engine::Picture*>(child.get());
            if (picture && child->z() == 204 && picture->isVisible()) return picture->shownName();
        }
        return "";
    }

    challenge::Package package;
    std::string audioLog;
    scenes::Harness harness;
    std::vector<Spawn> spawns;
};

TEST_F(PlayScene, WorkedExampleOnTheFixedClock) {
    start(challenge::workedExample());
    EXPECT_EQ(mis + fenperfect + fengood + fenqiangpai, 0);
    ASSERT_EQ(scene()->barCountForTest(), 3);

    runUntil(4.5);
    // The tree dump shows each falling note with its picture, tag and name.
    const std::string tree = harness.director().dumpTree();
    for (const char* node : {R"("picture": "drop1\.png"[^{}]*"tag": 1100, "name": "c4\.mp3")",
                             R"("picture": "drop3\.png"[^{}]*"tag": 1101, "name": "e4\.mp3")",
                             R"("picture": "drop5\.png"[^{}]*"tag": 1102, "name": "g4\.mp3")"})
        EXPECT_TRUE(std::regex_search(tree, std::regex(node))) << node;

    double leftAt = 0;
    while (harness.sceneName() == "GameScene") {
        std::shared_ptr<engine::Picture> first = live(1100);
        frame();
        if (first && !live(1100) && leftAt == 0) {
            leftAt = harness.director().time();
            EXPECT_FLOAT_EQ(first->position().y, 184.0f);  // it fell all the way
        }
        ASSERT_LT(harness.director().time(), 10.0);
    }
    const double shownAt = harness.director().time();

    const std::vector<Spawn> expected = {{1100, "c4.mp3", 200, 4.0},
                                         {1101, "e4.mp3", 500, 4.25},
                                         {1102, "g4.mp3", 800, 4.5},
                                         {1200, "c5m.mp3", 280, 5.0}};
    ASSERT_EQ(spawns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(spawns[i].tag, expected[i].tag);
        EXPECT_EQ(spawns[i].name, expected[i].name);
        EXPECT_FLOAT_EQ(spawns[i].x, expected[i].x);
        EXPECT_NEAR(spawns[i].time, expected[i].time, 1e-6) << spawns[i].name;
    }
    EXPECT_NEAR(leftAt, 6.0, 1e-6);
    EXPECT_EQ(mis, 4);  // no tap: every lead note fell to its end
    EXPECT_EQ(harness.sceneName(), "TiShi");
    EXPECT_NEAR(shownAt, 9.0, 1e-6);

    // The count-in at 0 and the one backing note 1.53 s after 4.0 (to the frame: 5.5333); the rest
    // and the empty third bar are silent.
    const auto log = challenge::readAudioLog(audioLog);
    std::vector<std::pair<double, std::string>> played;
    for (const auto& e : log)
        if (e.op == "play") played.emplace_back(e.t, e.path);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].second, "1111/go.mp3");
    EXPECT_NEAR(played[0].first, 0.0, 1e-9);
    EXPECT_EQ(played[1].second, "1111/c3.mp3");
    EXPECT_NEAR(played[1].first, 332.0 / 60, 1e-6);
}

// A tap on a note placed at height y: the band it falls in, its picture and its counter.
TEST_F(PlayScene, JudgementBands) {
    struct Case {
        float y;
        const char* picture;
        int32_t* counter;
    };
    const float below270 = std::nextafter(270.0f, 0.0f), above350 = std::nextafter(350.0f, 1000.0f);
    const Case cases[] = {
        {280, "BingGo_3.png", &fenperfect},
        {340, "BingGo_3.png", &fenperfect},
        {310, "BingGo_3.png", &fenperfect},
        {270, "BingGo_1.png", &fengood},
        {350, "BingGo_1.png", &fengood},
        {279.9f, "BingGo_1.png", &fengood},
        {340.1f, "BingGo_1.png", &fengood},
        {below270, "BingGo_4.png", &mis},
        {above350, "BingGo_2.png", &fenqiangpai},
        {700, "BingGo_2.png", &fenqiangpai},
        {190, "BingGo_4.png", &mis},
    };
    // One c4 per bar, a bar a second: each case judges a fresh note.
    std::vector<std::string> bars(std::size(cases), note("c4", "0"));
    start(score("995", bars, {}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int tag = 1000 + 100 * int(i + 1);
        runUntil(4.0 + double(i) + 0.5);
        std::shared_ptr<engine::Picture> n = live(tag);
        ASSERT_NE(n, nullptr) << i;
        n->setPosition(n->position().x, cases[i].y);  // input is judged before the fall moves on
        const int32_t before = *cases[i].counter;
        const int32_t total = mis + fenperfect + fengood + fenqiangpai;
        tapKey("c");
        EXPECT_EQ(*cases[i].counter, before + 1) << "y " << cases[i].y;
        EXPECT_EQ(mis + fenperfect + fengood + fenqiangpai, total + 1) << "y " << cases[i].y;
        EXPECT_EQ(shownJudgement(), cases[i].picture) << "y " << cases[i].y;
        EXPECT_EQ(live(tag), nullptr);
    }
    // The judged notes' ends of fall find nothing: no second count.
    runUntil(4.0 + double(std::size(cases)) + 2.5);
    EXPECT_EQ(mis + fenperfect + fengood + fenqiangpai, int32_t(std::size(cases)));
    const auto sounds = plays();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "1111/c4.mp3"), long(std::size(cases)));
}

TEST_F(PlayScene, HitEffectsPlayAtTheNoteAndVanish) {
    start(score("995", {note("e4", "0")}, {}));
    runUntil(5.5);
    const engine::Vec2 at = live(1100)->position();
    harness.director().touchBegan(1, keyPoint("e"));
    frame();
    engine::Picture* burst = nullptr;
    for (const auto& child : scene()->children())
        if (child->z() == 1000) burst = dynamic_cast<engine::Picture*>(child.get());
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->isVisible());
    EXPECT_EQ(burst->shownName(), "01.png");
    EXPECT_FLOAT_EQ(burst->position().x, at.x);
    EXPECT_FLOAT_EQ(burst->position().y, at.y);
    EXPECT_EQ(shownJudgement(), "BingGo_3.png");
    harness.director().touchEnded(1, keyPoint("e"));
    runUntil(5.5 + 0.2);
    EXPECT_TRUE(burst->isVisible());
    EXPECT_NE(burst->shownName(), "01.png");  // the burst moves through its frames
    runUntil(5.5 + 0.45);
    EXPECT_FALSE(burst->isVisible());
    EXPECT_EQ(shownJudgement(), "");
}

// Which note a tap judges: taps at given times, the counts and sounds they give.
TEST_F(PlayScene, WhichNoteATapJudges) {
    struct Tap {
        double at;
        std::string key;
    };
    struct Case {
        const char* what;
        std::string leadBar;
        std::vector<Tap> taps;
        int32_t perfect, good, early, late;  // late counts taps and ends of fall
        std::vector<std::string> sounds;     // besides the count-in
    };
    const Case cases[] = {
        {"the older note first, even past the band",
         note("c4", "300") + note("c5", "0"),
         {{5.83, "c"}, {5.87, "c"}},
         1,
         0,
         0,
         1,
         {"1111/c4.mp3", "1111/c5.mp3"}},
        {"octaves share a key; the tap sounds the note's own octave",
         note("d6", "0"),
         {{5.53, "d"}},
         1,
         0,
         0,
         0,
         {"1111/d6.mp3"}},
        {"a white key never takes a raised note", note("c4m", "0"), {{5.53, "c"}}, 0, 0, 0, 1, {}},
        {"a black key takes its raised note", note("c4m", "0"), {{5.53, "cm"}}, 1, 0, 0, 0, {"1111/c4m.mp3"}},
        {"a black key never takes a plain note", note("f3", "0"), {{5.53, "fm"}}, 0, 0, 0, 1, {}},
        {"nothing falling: nothing happens", note("a4", "0"), {{4.5, "b"}, {5.53, "g"}}, 0, 0, 0, 1, {}},
        {"an early tap removes the note",
         note("g4", "0"),
         {{4.5, "g"}, {5.53, "g"}},
         0,
         0,
         1,
         0,
         {"1111/g4.mp3"}},
        {"a raised name without octave matches no key", note("am", "0"), {{5.53, "am"}}, 0, 0, 0, 1, {}},
        {"two notes of one key in one frame take two fingers",
         note("f3", "0") + note("f5", "0"),
         {{5.53, "f"}, {5.53, "f"}},
         2,
         0,
         0,
         0,
         {"1111/f3.mp3", "1111/f5.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        challenge::Package ownPackage;
        ownPackage.addScore("fixture.xml", score("995", {c.leadBar}, {}));
        const std::string ownLog = ownPackage.path() + "-audio.jsonl";
        {
            scenes::Harness h(ownPackage.path(), ownLog);
            h.director().setView(h.director().createView("My Game"));
            lujing = "fixture.xml";
            h.director().runWithScene(GameScene::createScene());
            int finger = 1;
            for (std::size_t i = 0; i < c.taps.size(); ++i) {
                h.runUntil(c.taps[i].at);
                h.director().touchBegan(finger++, keyPoint(c.taps[i].key));
                // Taps of one frame go down together.
                if (i + 1 < c.taps.size() && c.taps[i + 1].at == c.taps[i].at) continue;
                h.frame();
                for (int f = 1; f < finger; ++f) h.director().touchEnded(f, keyPoint(c.taps[i].key));
                h.frame();
                finger = 1;
            }
            h.runUntil(7.5);
        }
        EXPECT_EQ(fenperfect, c.perfect);
        EXPECT_EQ(fengood, c.good);
        EXPECT_EQ(fenqiangpai, c.early);
        EXPECT_EQ(mis, c.late);
        std::vector<std::string> sounds;
        for (const auto& e : challenge::readAudioLog(ownLog))
            if (e.op == "play" && e.path != "1111/go.mp3") sounds.push_back(e.path);
        std::filesystem::remove(ownLog);
        EXPECT_EQ(sounds, c.sounds);
    }
}

TEST_F(PlayScene, WhiteKeyTakesTouchesBesideTheBlackKeysClearMargins) {
    // (350, 200) lies in the black d-sharp key's picture rectangle but on the white d key itself.
    start(score("995", {note("d4", "0")}, {}));
    runUntil(5.53);
    harness.director().touchBegan(1, {350, 200});
    frame();
    EXPECT_EQ(fenperfect, 1);
}

TEST_F(PlayScene, BackButtonLeavesForTheSongListInEveryState) {
    for (double at : {1.0, 4.6, 8.5}) {
        SCOPED_TRACE(at);
        challenge::Package ownPackage;
        ownPackage.addScore("fixture.xml", challenge::workedExample());
        scenes::Harness h(ownPackage.path());
        h.director().setView(h.director().createView("My Game"));
        lujing = "fixture.xml";
        mis = 3;
        h.director().runWithScene(GameScene::createScene());
        h.runUntil(at);
        h.tap(1200, 680);
        h.frame();
        EXPECT_EQ(h.sceneName(), "SelectScene");
        if (at < 4.0) {
            EXPECT_EQ(mis + fenperfect + fengood + fenqiangpai, 0);
        }
    }
}

// Scores with no bars to play end 2.0 s after the single bar-clock call at 4.0 s. Such a run has
// no result: the song's stored result stays, nothing is unlocked, the result screen says why and
// the log names the file.
TEST_F(PlayScene, ScoresWithoutBarsEndAfterSixSecondsWithNoResult) {
    const std::optional<std::string> texts[] = {
        std::nullopt,                              // no such file
        std::string(),                             // an empty file
        std::string("<s c4</s><d 0</d></part>x"),  // no header
        challenge::workedExample() + "\n",         // a third voice
    };
    for (const auto& text : texts) {
        challenge::Package ownPackage;
        if (text) ownPackage.addScore("fixture.xml", *text);
        ownPackage.writeFile("testlist.txt", "<lv 1>-fixture.xml=Fixture-\n<lv 2>-b.xml=Beta-\n");
        const std::string ownLog = ownPackage.path() + "-audio.jsonl";
        scenes::Harness h(ownPackage.path(), ownLog);
        h.director().setView(h.director().createView("My Game"));
        h.engine().store().set("Fixture", "100");
        ASSERT_TRUE(h.engine().store().flush());
        lujing = "fixture.xml";
        gequmingzi = "Fixture";
        leixing = "testlist.txt";
        h.director().runWithScene(GameScene::createScene());
        h.runUntil(6.0 - scenes::kFrame);
        EXPECT_EQ(h.sceneName(), "GameScene");
        h.runUntil(6.0 + scenes::kFrame);
        EXPECT_EQ(h.sceneName(), "TiShi");
        auto log = challenge::readAudioLog(ownLog);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].path, "1111/go.mp3");  // the count-in plays all the same
        EXPECT_EQ(h.engine().store().get("Fixture"), "100");
        EXPECT_EQ(h.engine().store().get("Beta"), "") << "nothing unlocked";
        ASSERT_NE(h.screen<TiShi>(), nullptr);
        EXPECT_NE(h.screen<TiShi>()->childByName("score_notice"), nullptr);
        EXPECT_NE(h.engine().log().lines().find("gangxml/fixture.xml cannot be read"), std::string::npos)
            << h.engine().log().lines();
        std::filesystem::remove(ownLog);
    }
}

TEST_F(PlayScene, NotesWithoutALaneAndRestsTakeTheirGapOnly) {
    // e-sharp, b-sharp and an unknown letter have no lane; the rest spawns nothing. Voice 2 has no
    // bar at all: the bar plays without backing.
    start("<tou>995</tou>" + note("e4m", "200") + note("", "200") + note("x4", "200") + note("b2m", "200") +
          note("a3", "0") + "</nu></part></part>");
    runUntil(7.0);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].name, "a3.mp3");
    EXPECT_EQ(spawns[0].tag, 1104);
    EXPECT_NEAR(spawns[0].time, 4.8, 1e-6);
    EXPECT_EQ(mis, 1);
    EXPECT_EQ(plays(), std::vector<std::string>{"1111/go.mp3"});
}

TEST_F(PlayScene, AChainEndsWhenTheNextBarStarts) {
    // Bars 0.1 s apart (0.1000000015 in single precision: the second bar starts a frame after 4.1),
    // but bar 1's lead chain waits 0.25 s and its backing chain 0.3 s: their pending steps end
    // without touching bar 2's notes, which follow their own gaps. No lone ">" bar after the
    // second: the song ends 2.0 s after the third bar-clock call.
    start("<tou>95</tou>" + note("c4", "250") + note("d4", "0") + "</nu>" + note("f4", "500") +
          note("g4", "0") + "</nu</part>" + note("c3", "300") + note("d3", "0") + "</nu>" +
          note("e3", "500") + note("f3", "0") + "</nu</part>");
    ASSERT_EQ(scene()->barCountForTest(), 2);
    const double bar2 = 4.1 + scenes::kFrame;
    runUntil(bar2 + 0.1 + 2.0 - scenes::kFrame);
    ASSERT_EQ(harness.sceneName(), "GameScene");
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0].name, "c4.mp3");
    EXPECT_EQ(spawns[1].name, "f4.mp3");
    EXPECT_NEAR(spawns[1].time, bar2, 1e-6);
    EXPECT_EQ(spawns[2].name, "g4.mp3");
    EXPECT_EQ(spawns[2].tag, 1201);
    EXPECT_NEAR(spawns[2].time, bar2 + 0.5, 1e-6);
    std::vector<std::pair<std::string, double>> heard;
    for (const auto& e : challenge::readAudioLog(audioLog))
        if (e.op == "play") heard.emplace_back(e.path, e.t);
    ASSERT_EQ(heard.size(), 4u);
    const std::pair<const char*, double> expected[] = {{"1111/go.mp3", 0.0},
                                                       {"1111/c3.mp3", 5.53},
                                                       {"1111/e3.mp3", bar2 + 1.53},
                                                       {"1111/f3.mp3", bar2 + 2.03}};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].first, expected[i].first);
        EXPECT_NEAR(heard[i].second, expected[i].second, scenes::kFrame);
    }
}

TEST_F(PlayScene, HostileNumbersFollowTheEngineRuleForDurations) {
    // A negative bar length gives a negative interval: one bar per frame. A NaN gap is no wait.
    start(score("-50", {note("c4", "nan") + note("d4", "-20") + note("e4", "0"), note("f4", "0")}, {}));
    runUntil(4.0 + 3 * scenes::kFrame);
    ASSERT_EQ(spawns.size(), 4u);
    for (const Spawn& s : spawns) EXPECT_NEAR(s.time, s.name == "f4.mp3" ? 4.0 + scenes::kFrame : 4.0, 1e-6);
}

}  // namespace
