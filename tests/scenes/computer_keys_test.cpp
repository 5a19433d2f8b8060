// Computer and MIDI keys on the screens that have keys: which note each key plays (per screen,
// with the playing octave moved to both ends and the upper keyboard), chords, auto-repeat, the key
// letters, Escape as the back button (the play scene's pause: play_pause_test.cpp), and a key press
// judged exactly as a tap on the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "challenge_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/computer_keys.h"
#include "game/app/notes.h"
#include "game/app/session.h"
#include "game/challenge/game_scene.h"
#include "game/challenge/select_scene.h"
#include "game/drums/jiazigu.h"
#include "game/keyboard/keyboard_keys.h"
#include "game/keyboard/tanzoumoshi.h"
#include "game/notation/game_puzi.h"
#include "game/notation/select_puzi.h"
#include "scene_harness.h"

namespace {

using challenge::note;
using challenge::score;
using Keyboard = Tanzoumoshi::Keyboard;

using Play = scenes::LoggedPlay;

// The audio log's plays (the count-in left out), with their gains.
std::vector<Play> playsIn(const std::string& file) {
    // The order of the log is kept, so a test can match the result against its presses one for one
    // and index it to reach a gain.
    std::vector<Play> out;
    for (const Play& play : scenes::loggedPlays(file))
        if (play.path != kCountInSample) out.push_back(play);
    return out;
}

// Drops the gains so that a run of plays can be compared with a plain list of sample paths; order
// and repeats still count.
std::vector<std::string> paths(const std::vector<Play>& plays) {
    std::vector<std::string> out;
    for (const Play& p : plays) out.push_back(p.path);
    return out;
}

// Runs one screen at a time in a harness whose sounds go to a log file beside the test package. A
// test sends input through the director, lets a frame pass, and then reads the log to see what was
// played.
class Keys : public ::testing::Test {
protected:
    Keys() : audioLog(package.path() + "-audio.jsonl"), harness(package.path(), audioLog) {
        harness.director().setView(harness.director().createView("My Game"));
    }
    ~Keys() override { std::filesystem::remove(audioLog); }

    template <class Screen>
    Screen* open() {
        // A frame has to pass between asking for the scene and looking up its screen, so the
        // pointer returned belongs to the scene just opened.
        harness.director().runWithScene(Screen::createScene());
        harness.frame();
        return harness.screen<Screen>();
    }
    // Takes two frames, one with the key down and one after its release. Two calls with the same
    // key are therefore two separate presses and not an auto-repeat, which is why a row of "Z"
    // moves one octave per call.
    void press(const std::string& key) {
        harness.director().keyDown(key);
        harness.frame();
        harness.director().keyUp(key);
        harness.frame();
    }
    std::vector<std::string> plays() { return paths(playsIn(audioLog)); }
    // Opening the file with trunc empties it, and the temporary stream closes at once. From then
    // on plays() returns just what was logged after this call.
    void clearPlays() { std::ofstream(audioLog, std::ios::trunc); }

    // The order of these three members matters: they are built from top to bottom, the log's name
    // needs the package's path, and the harness needs both.
    challenge::Package package;
    std::string audioLog;
    scenes::Harness harness;
};

// The cases run on one screen and build on each other, because the octave a case ends in is where
// the next one starts. Adding, removing or moving a case changes what the later ones must expect.
TEST_F(Keys, FreePlayKeysPlayTheOctaveAtTheLeftmostCInViewAndZXMoveItToBothEnds) {
    Tanzoumoshi* screen = open<Tanzoumoshi>();
    // Traced from C4: the third case goes down to C3, plays c3, goes down twice more and plays c1.
    // The fourth stays at C1. In the fifth, six of the seven X presses climb to C7 and the last
    // changes nothing, so A gives c7 and K gives c8.
    struct Case {
        std::vector<std::string> keys;  // pressed one after another
        std::vector<std::string> notes;
    };
    // The lower strip starts at -2304 (C4 the leftmost C in view), the upper at -3584 (C5).
    const Case cases[] = {
        {{"A", "W", "S", "E", "D", "F", "T", "G", "Y", "H", "U", "J", "K"},
         {"c4", "c4m", "d4", "d4m", "e4", "f4", "f4m", "g4", "g4m", "a4", "a4m", "b4", "c5"}},
        {{"Q", "L", "1"}, {}},
        {{"Z", "A", "Z", "Z", "A"}, {"c3", "c1"}},
        {{"Z", "A", "K"}, {"c1", "c2"}},  // no octave below C1
        {{"X", "X", "X", "X", "X", "X", "X", "A", "K"}, {"c7", "c8"}},
        {{"X", "A", "W"}, {"c7", "c7m"}},                         // no octave above C7: K is C8
        {{"Left Shift", "A", "Right Shift", "K"}, {"c5", "c6"}},  // Shift plays the upper keyboard
    };
    for (const Case& c : cases) {
        clearPlays();
        std::vector<std::string> held;
        for (const std::string& key : c.keys) {
            // Shift has to stay down while the keys after it are pressed, so it is not sent
            // through press(). The held keys are let go after the loop; otherwise Shift would
            // still be down in the next case.
            if (key.find("Shift") != std::string::npos) {
                harness.director().keyDown(key);
                held.push_back(key);
                continue;
            }
            press(key);
        }
        for (const std::string& key : held) harness.director().keyUp(key);
        harness.frame();
        std::vector<std::string> expected;
        for (const std::string& n : c.notes) expected.push_back("1111/" + n + ".mp3");
        EXPECT_EQ(plays(), expected) << c.keys.front();
    }
    // Z and X scrolled the lower strip to keep the octave in view; the upper one never moved.
    EXPECT_TRUE(
        octaveInView(screen->typingOctave(Keyboard::Lower), screen->strip(Keyboard::Lower)->position().x));
    // The last case played c5 and c6 on this strip, but Z and X were pressed without Shift
    // throughout, so its position must be exactly the one it started with.
    EXPECT_FLOAT_EQ(screen->strip(Keyboard::Upper)->position().x, -3584.0f);
}

TEST_F(Keys, FreePlayUpperOctaveMovesWithShiftZAndScrollsOnlyItsStrip) {
    Tanzoumoshi* screen = open<Tanzoumoshi>();
    harness.director().keyDown("Left Shift");
    // From C5 four presses reach C1 and the fifth must change nothing. The strip then stands at 0,
    // having moved 3584 over four octaves, or 896 for an octave.
    for (int i = 0; i < 5; ++i) press("Z");
    press("A");
    harness.director().keyUp("Left Shift");
    harness.frame();
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/c1.mp3"}));
    EXPECT_FLOAT_EQ(screen->strip(Keyboard::Upper)->position().x, 0.0f);
    // The lower strip and the slider must keep their starting values, which shows that Shift sends
    // the octave change to the upper keyboard alone.
    EXPECT_FLOAT_EQ(screen->strip(Keyboard::Lower)->position().x, -2304.0f);
    EXPECT_EQ(screen->slider()->percent(), 50);
}

TEST_F(Keys, AChordOfThreeKeysPlaysThreeSamplesInOneFrameAndAutoRepeatNothingMore) {
    Tanzoumoshi* screen = open<Tanzoumoshi>();
    // The three keys go down with no frame between them, so the chord is handled in a single
    // frame. The log must list the samples in the order the keys went down.
    for (const char* key : {"A", "D", "G"}) harness.director().keyDown(key);
    harness.frame();
    for (int i = 0; i < 10; ++i) {
        // The second argument marks the key event as an auto-repeat. Ten frames of three repeats
        // make thirty extra key-down events, and the log must still hold three plays at the end.
        for (const char* key : {"A", "D", "G"}) harness.director().keyDown(key, true);
        harness.frame();
    }
    // White keys are counted from C1 with seven to the octave, so 21 is three octaves up: C4, the
    // key that "A" plays here. It must look pressed through the repeats and be released with the
    // computer key.
    const auto held =
        screen->strip(Keyboard::Lower)->childByTagAs<engine::Button>(kFreePlayLowerKeyboard.whiteKeyTag + 21);
    EXPECT_TRUE(held->isPressed());
    for (const char* key : {"A", "D", "G"}) harness.director().keyUp(key);
    harness.frame();
    EXPECT_FALSE(held->isPressed());
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/c4.mp3", "1111/e4.mp3", "1111/g4.mp3"}));
}

TEST_F(Keys, MidiPlaysTheLowerKeyboardFromC1ToC8WithTheVelocityGain) {
    open<Tanzoumoshi>();
    // 23 and 109 lie one step outside the range C1 (24) to C8 (108) and must be silent, so six
    // notes give four plays. Each note is switched on and off before the frame runs, and must
    // sound all the same.
    for (int note : {23, 24, 60, 61, 108, 109}) {
        harness.director().noteOn(note, note == 61 ? 32 : 127);
        harness.director().noteOff(note);
    }
    harness.frame();
    const auto got = playsIn(audioLog);
    // This is an ASSERT because the gains below are read by index, which needs the four plays to
    // be there.
    ASSERT_EQ(paths(got),
              (std::vector<std::string>{"1111/c1.mp3", "1111/c4.mp3", "1111/c4m.mp3", "1111/c8.mp3"}));
    EXPECT_DOUBLE_EQ(got[1].gain, 1.0);
    // The gain is the square of velocity / 127: for 32 that is about 0.252 squared, or 0.063,
    // while 127 gives the full 1.0.
    EXPECT_NEAR(got[2].gain, std::pow(32.0 / 127.0, 2), 1e-6);
}

TEST_F(Keys, KeyLettersShowWhileTheComputerKeyboardIsInUse) {
    Tanzoumoshi* screen = open<Tanzoumoshi>();
    // The letters are found as visible labels with z 103 among the strip's children; a change of
    // that z in the screen would make this list come out empty.
    auto shownLetters = [&]() {
        std::vector<std::string> out;
        for (const auto& child : screen->strip(Keyboard::Lower)->children()) {
            auto* label = dynamic_cast<engine::Label*>(child.get());
            if (label && child->isVisible() && child->z() == 103) out.push_back(label->text());
        }
        return out;
    };
    EXPECT_TRUE(shownLetters().empty());
    // Q plays no note on this screen, so the letters must appear for a computer key even when it
    // makes no sound. There are 13 of them, one for each key of the octave from A (C) to K (the
    // next C).
    press("Q");
    EXPECT_EQ(shownLetters().size(), 13u);
    harness.tap(640, 690);  // a finger on the screen (on nothing)
    EXPECT_TRUE(shownLetters().empty());
}

TEST_F(Keys, DrumKeysPlayOnePadEachAndSpaceIsTheBassDrum) {
    open<Jiazigu>();
    // P belongs to no pad, and neither does MIDI note 60 below, so the twelve inputs must give ten
    // samples: seven from the keys and three from the notes 36, 38 and 53.
    for (const char* key : {"Space", "N", "X", "A", "Z", "T", "R", "P"}) press(key);
    for (int note : {36, 38, 53, 60}) {
        harness.director().noteOn(note, 127);
        harness.director().noteOff(note);
    }
    harness.frame();
    EXPECT_EQ(plays(),
              (std::vector<std::string>{"jzg/kick.ogg", "jzg/kick.ogg", "jzg/snare.ogg", "jzg/closehh.ogg",
                                        "jzg/openhh.ogg", "jzg/bell.ogg", "jzg/ride.ogg", "jzg/kick.ogg",
                                        "jzg/snare.ogg", "jzg/bell.ogg"}));
}

TEST_F(Keys, TheScoreViewersKeyboardPlaysLikeTheLowerFreePlayKeyboard) {
    // The viewer's pictures and their count are globals, so they are set before the screen opens
    // and put back at the end, or they would carry over into later tests.
    quputupian = {package.path() + "/back.png"};
    zhangshu = 1;
    GamePuzi* viewer = open<GamePuzi>();
    // The strip starts at -2560: C4 is the leftmost C in view.
    for (const char* key : {"A", "W", "K", "Z", "Z", "Z", "Z", "A", "X", "J"}) press(key);
    // The MIDI notes reach c1 and c8 although the computer keys are at C2 by now: the typing
    // octave has no effect on them.
    for (int note : {24, 108, 109}) {
        harness.director().noteOn(note, 127);
        harness.director().noteOff(note);
    }
    harness.frame();
    EXPECT_EQ(plays(), (std::vector<std::string>{"1111/c4.mp3", "1111/c4m.mp3", "1111/c5.mp3", "1111/c1.mp3",
                                                 "1111/b2.mp3", "1111/c1.mp3", "1111/c8.mp3"}));
    // X from C1 brought C2 to the left edge; the slider follows the strip.
    EXPECT_FLOAT_EQ(viewer->strip()->position().x, -896.0f);
    // One octave up from C1 is 896 points of strip, and the slider must show that as 18 percent.
    EXPECT_EQ(viewer->slider()->percent(), 18);
    press("Escape");
    harness.runUntil(harness.director().time() + 0.5);
    EXPECT_EQ(harness.sceneName(), "SelectPuzi");
    quputupian.clear();
    zhangshu = 0;
}

TEST_F(Keys, EscapeIsEachScreensBackButton) {
    struct Case {
        std::function<void()> open;
        const char* back;
    };
    const Case cases[] = {
        {[&] { open<Tanzoumoshi>(); }, "MainScene"},
        {[&] { open<Jiazigu>(); }, "MainScene"},
        {[&] { open<SelectScene>(); }, "MainScene"},
        {[&] { open<SelectPuzi>(); }, "MainScene"},
    };
    for (const Case& c : cases) {
        c.open();
        press("Escape");
        harness.frame();
        EXPECT_EQ(harness.sceneName(), c.back);
    }
}

// The play scene: a key press and a tap on the same frames give the same judgements, counts,
// pictures and sounds.
class PlayKeys : public Keys {
protected:
    // What one run leaves behind, copied out of the game's global counters, the log and the screen
    // so that runs can be compared after the next scene has replaced this one.
    struct Outcome {
        int32_t perfect, good, early, late;
        std::vector<std::string> sounds;
        std::vector<std::string> pictures;  // the judgement picture after each press
    };
    // Plays the score with one press per (time, key letter), each held for one frame: a touch on
    // the key's widget, a computer key or a MIDI note.
    enum class Way { Tap, Key, Midi };
    // Writes the score, clears the log and builds a new scene on every call, so runs differ in
    // nothing but the kind of input. Press times are in seconds from the scene's build and must be
    // in rising order.
    Outcome run(Way way, const std::vector<std::pair<double, std::string>>& presses) {
        package.addScore(
            "fixture.xml",
            score("995", {note("c4", "250") + note("c4m", "250") + note("e4", "250") + note("c5", "0")}, {}));
        lujing = "fixture.xml";
        clearPlays();
        const double start = harness.director().time();  // the scene's timers count from its build
        harness.director().runWithScene(GameScene::createScene());
        Outcome out{};
        for (const auto& [at, key] : presses) {
            harness.runUntil(start + at);
            GameScene* game = harness.screen<GameScene>();
            auto widget = std::dynamic_pointer_cast<engine::Button>(game->childByName(key));
            const engine::Rect box = widget->canvasBox();
            const engine::Vec2 point{(box.x0 + box.x1) / 2, box.y0 + 30};
            // Gives the computer key and the MIDI note for a widget's name. at() throws for a name
            // that is not listed, so a press on another letter needs a row here first.
            static const std::map<std::string, std::pair<std::string, int>> kKeys = {
                {"c", {"A", 60}}, {"cm", {"W", 61}}, {"e", {"D", 64}}, {"d", {"S", 62}}};
            const auto& [letter, midi] = kKeys.at(key);
            // Whichever way is used, one frame follows the press and one the release. The frame
            // count has to be the same for the three ways, or the judgements would be made at
            // different moments.
            if (way == Way::Tap) harness.director().touchBegan(1, point);
            if (way == Way::Key) harness.director().keyDown(letter);
            if (way == Way::Midi) harness.director().noteOn(midi, 127);
            harness.frame();
            if (way == Way::Tap) harness.director().touchEnded(1, point);
            if (way == Way::Key) harness.director().keyUp(letter);
            if (way == Way::Midi) harness.director().noteOff(midi);
            harness.frame();
            // Stays empty when no judgement picture is visible, so a press that shows nothing is
            // compared as well.
            std::string shown;
            for (const auto& child : game->children())
                if (auto* p = dynamic_cast<engine::Picture*>(child.get());
                    p && child->z() == 204 && p->isVisible())
                    shown = p->shownName();
            out.pictures.push_back(shown);
        }
        // The last note crosses at about 6.28 s, so by 12 s the notes nobody hit have gone by and
        // the counts are final.
        harness.runUntil(start + 12.0);
        out.perfect = fenperfect;
        out.good = fengood;
        out.early = fenqiangpai;
        out.late = mis;
        out.sounds = plays();
        return out;
    }
};

// The crossings are at 5.53, 5.78, 6.03 and 6.28 s. The presses thus cover one far too soon (4.6),
// one on time (5.78), a letter with no note (d), one 0.17 s after its note (6.2) and one 0.02 s
// after (6.3).
TEST_F(PlayKeys, AKeyPressOrAMidiNoteIsJudgedExactlyAsATapOnTheSameFrame) {
    // Notes start at 4.0 s (c4), 4.25 (c4m), 4.5 (e4), 4.75 (c5) and cross y = 310 1.53 s later.
    const std::vector<std::pair<double, std::string>> presses = {
        {4.6, "c"}, {5.78, "cm"}, {6.0, "d"}, {6.2, "e"}, {6.3, "c"}};
    Outcome tap = run(Way::Tap, presses);
    // Without this the comparison would also pass if no press had been judged in any of the runs.
    EXPECT_GT(tap.perfect + tap.good + tap.early, 0);
    for (Way way : {Way::Key, Way::Midi}) {
        Outcome other = run(way, presses);
        EXPECT_EQ(other.perfect, tap.perfect);
        EXPECT_EQ(other.good, tap.good);
        EXPECT_EQ(other.early, tap.early);
        EXPECT_EQ(other.late, tap.late);
        EXPECT_EQ(other.sounds, tap.sounds);
        EXPECT_EQ(other.pictures, tap.pictures);
    }
}

TEST_F(PlayKeys, MidiNotesJudgeTheirLetterInAnyOctaveAndNotesOutsideC1ToC8Nothing) {
    struct Case {
        int midi;
        const char* judged;  // sample of the judged note, "" for none
    };
    const Case cases[] = {{60, "1111/c4.mp3"},
                          {36, "1111/c4.mp3"},
                          {61, "1111/c4m.mp3"},
                          {23, ""},
                          {109, ""},
                          {47, ""}};  // 47 is B2: no b note falls
    for (const Case& c : cases) {
        package.addScore("fixture.xml", score("995", {note("c4", "0") + note("c4m", "0")}, {}));
        lujing = "fixture.xml";
        const double start = harness.director().time();
        harness.director().runWithScene(GameScene::createScene());
        // The first note starts at 4.0 s and crosses 1.53 s later, so at 5.5 s it is 0.03 s short
        // of the line and a matching press must be judged.
        harness.runUntil(start + 5.5);
        clearPlays();
        harness.director().noteOn(c.midi, 127);
        harness.director().noteOff(c.midi);
        harness.frame();
        std::vector<std::string> expected;
        // The sample is that of the falling note, not of the key: MIDI 36 is C2 but must play c4.
        // A note with nothing to judge, such as 47, must play no sample at all.
        if (*c.judged) expected.push_back(c.judged);
        EXPECT_EQ(plays(), expected) << c.midi;
        EXPECT_EQ(fenperfect + fengood + fenqiangpai, *c.judged ? 1 : 0) << c.midi;
    }
}

}  // namespace
