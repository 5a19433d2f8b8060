// The falling-note play scene: a one-octave keyboard, lanes in which the lead notes of the chosen
// song fall towards their keys, the backing notes sounding by themselves, the judgement of taps,
// and the switch to the result screen two seconds after the last bar. A practice run (the settings
// in playChoice) plays it slower, or a range of bars, or in a loop; a challenge run is the
// practice run of the default settings. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/core/touch.h"
#include "game/app/key_notes.h"
#include "game/challenge/play_hud.h"
#include "game/challenge/practice_rules.h"
#include "game/challenge/score_parser.h"

namespace engine {
class Button;
class Label;
class Picture;
}  // namespace engine

class GameScene : public engine::Layer {
public:
    static std::shared_ptr<GameScene> create();
    static std::shared_ptr<engine::Scene> createScene();

    GameScene();
    // Resets the four counters, lays out the screen and loads "gangxml/" + lujing.
    bool init();

    // Plays the count-in, reads, descrambles and parses the score at `second` (a package path;
    // `first` is unused) and starts the bar clock: barCount + 1 calls of dropjie, the first 4.0 s
    // from now.
    void getTile(std::string first, std::string second);
    // The bar clock: starts the next bar's two chains, or, after the last bar, ends the song.
    void dropjie(double dt);
    // The lead chain of bar `bar` (counted from 1): reads the gap of the next note and spawns it.
    // A step of a bar that is no longer the current one ends there.
    void drop(int32_t bar);
    void delaya(int32_t bar);
    // The backing chain of bar `bar`: schedules the next backing note's sound.
    void drop2(int32_t bar);
    void delaya2(int32_t bar);
    // Plays one backing note (nothing for a rest).
    void remove3(const std::string& sample);
    // End of a lead note's fall: the oldest live note with `tag`, if any, leaves and counts a miss.
    void remove(int tag);
    // Judges a tap on `key` (only the began phase does anything).
    void touchEvent(engine::Button& key, engine::TouchPhase type, int finger = 0);
    // The judgement picture pops up in the middle of the screen.
    void chugood();
    // The burst plays where the judged note was.
    void animation();
    // Replace the scene with the result screen (handing it the run's extras) / the song list.
    void toTishi();
    void toxuanze();

    // Pause: the notes, the bar clock, both chains, the count-in and every effect stand where they
    // are and no sound starts, while the pause overlay offers resume, restart and the song list.
    // Resumed, the run goes on exactly as if it had never stood. Going to the background pauses.
    void pauseRun();
    void resumeRun();
    // A new play scene of the same song.
    void restartRun();
    bool isRunPaused() const { return runPaused; }
    void onBackground() override;

    // Computer keys: musical typing plays the octave's twelve keys (K is C again), P and Escape
    // pause and resume. MIDI notes 24 ... 108 play the key of their letter, whatever the octave.
    // While the run is paused only P and Escape do something.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;
    std::shared_ptr<engine::Node> noteTarget(int midiNote) override;
    // The key letters on the keys, and each falling note's key beside it, are shown while a
    // computer keyboard is in use.
    void onKeyboardInUse(bool inUse) override;

    // For tests: the lead notes on screen, oldest first, and the bar counter.
    const std::vector<std::shared_ptr<engine::Picture>>& liveNotesForTest() const { return liveNotes; }
    int32_t barCountForTest() const { return barCount; }
    const PlayHud& hudForTest() const { return hud; }
    // The run's speed now, in percent; whether it waits for a key (wait mode).
    int speedForTest() const { return speed; }
    bool waitingForTest() const { return waiting; }

    // Name of the button that ends a looping practice run (to its result).
    static constexpr const char* kStopName = "practice-stop";
    // Name of the flash on a key pressed while the run waits for another.
    static constexpr const char* kWrongPressName = "wrongPress";

private:
    std::string feedbackName;
    std::string leadName;
    std::string backingSample;
    std::string leadLetter;
    int32_t barCursor = 0;
    int32_t leadCursor = 0;
    int32_t backingCursor = 0;
    int32_t barCount = 0;
    int32_t leadNoteCount = 0;
    int32_t backingNoteCount = 0;
    float leadGap = 0.0f;
    float backingGap = 0.0f;
    float laneX = 0.0f;
    std::shared_ptr<engine::Picture> feedbackSprite;
    engine::Vec2 lastHitPos;
    std::shared_ptr<engine::Picture> burstSprite;
    engine::Size winSize;
    std::shared_ptr<engine::Picture> currentNote;
    Voice leadBars, backingBars;
    Bar leadBar, backingBar;
    std::vector<std::shared_ptr<engine::Picture>> liveNotes;
    std::shared_ptr<engine::Button> backButton;
    std::vector<std::shared_ptr<engine::Node>> keyLetters;
    // Shows (made at the first need) or hides the computer key beside a falling note.
    void showNoteKey(engine::Picture& note, bool shown);
    std::shared_ptr<engine::Button> pauseButton;
    std::shared_ptr<engine::Node> pauseOverlay;
    bool runPaused = false;
    // The count-in's voice, the engine time it began at (the run's own clock stood at that time
    // too), and where a pause stopped it (-1: it was not stopped).
    int countInVoice = -1;
    double countInStartedAt = 0.0;
    double countInResumeFrom = -1.0;
    PlayHud hud;

    // A practice run's course: its settings, the order of its bars, the speed-up after a clean
    // pass, the speed now and the pass now; the bar clock's timer and interval (ms, as in the score)
    // so that a speed-up can set it anew.
    void startPass(int pass);
    // A lead note leaves the run judged, or unplayed (Late).
    void settle(const engine::Node& note, play_rules::Judgement judgement);
    struct NoteRun {
        int pass = 0;
        int speed = practice_rules::kMaxSpeed;  // the speed it falls at
    };
    NoteRun noteRunOf(const engine::Node& note) const;
    // Wait mode: each frame, a note at the middle of the perfect band stops the run; the clock of
    // this screen stands while the run waits or is paused.
    void watchForWait();
    void holdClock();
    void flashWrongPress(const play_rules::KeyPlace& key);
    bool waiting = false;
    int waitWatcher = 0;
    std::shared_ptr<engine::Label> practiceCaption;

    practice_rules::Settings practice;
    practice_rules::BarCourse course;
    practice_rules::PassRamp ramp{practice_rules::kMaxSpeed};
    int speed = practice_rules::kMaxSpeed;
    int pass = 0;
    int barClock = 0;
    float barInterval = 0.0f;
    int inputOffsetMs = 0;
    std::map<const engine::Node*, NoteRun> noteRuns;
    KeyNotes keyNotes;
};
