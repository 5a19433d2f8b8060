// The play scene: layout, the bar clock and its two note chains, ends of falls, the judgement of
// taps and its two hit effects.
#include "game/challenge/game_scene.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/actions.h"
#include "engine/core/animation.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/touch.h"
#include "engine/engine.h"
#include "engine/services/pictures/animation_cache.h"
#include "engine/services/pictures/sprite_frame_cache.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/store/files.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/app/computer_keys.h"
#include "game/app/navigation.h"
#include "game/app/notes.h"
#include "game/app/screen_factory.h"
#include "game/app/session.h"
#include "game/challenge/my_songs.h"
#include "game/challenge/pause_overlay.h"
#include "game/challenge/play_rules.h"
#include "game/challenge/run_figures_view.h"
#include "game/challenge/run_session.h"
#include "game/challenge/song_list.h"
#include "game/challenge/tap_timing.h"

namespace {

// A picture from the texture cache (the splash has loaded the play scene's pictures); a picture
// that cannot be had gives an empty picture node, so the run goes on without it.
std::shared_ptr<engine::Picture> cachedPicture(const std::string& file) {
    return engine::Picture::create(engine::Engine::get().textures().get(file));
}

// The play scene's twelve keys by semitone above C.
const char* const kKeyOfSemitone[] = {"c", "cm", "d", "dm", "e", "f", "fm", "g", "gm", "a", "am", "b"};

// Inverse of kKeyOfSemitone by linear search: "c" gives 0, "fm" gives 6, "b" gives 11, and a name
// that is not in the table gives -1.
int semitoneOfKey(const std::string& key) {
    for (int i = 0; i < 12; ++i)
        if (key == kKeyOfSemitone[i]) return i;
    return -1;
}

// The musical-typing letter of a key, near the bottom of the key, hidden until a computer key is
// pressed. A child of the screen, not of the key, so the key's stretch does not stretch the letter.
void addKeyLetter(engine::Node& screen, const engine::Button& key, const play_rules::KeyPlace& place,
                  std::vector<std::shared_ptr<engine::Node>>& letters) {
    // The letter is placed from the key's box on the canvas because it hangs on the screen, so the
    // key's own position and scale do not carry over to it.
    const engine::Rect box = key.canvasBox();
    auto letter = engine::Label::create(musicalTypingKey(semitoneOfKey(place.name)), "", 28);
    letter->setTextColor(place.black ? engine::Color{255, 255, 255, 255} : engine::Color{60, 60, 60, 255});
    letter->setPosition((box.x0 + box.x1) / 2, box.y0 + 28);
    letter->setVisible(false);
    screen.addChild(letter, place.depth + 1);
    letters.push_back(letter);
}

// The key a computer-keyboard player presses for a falling note: the musical-typing letter of its
// key, on a key cap that rides just above the note.
std::shared_ptr<engine::Node> makeNoteKey(const engine::Picture& note) {
    auto cap = engine::Picture::create("key_badge.png");
    cap->setName("noteKey");
    const engine::Size size = note.contentSize();
    cap->setPosition(size.width / 2, size.height + 8);
    auto letter = engine::Label::create(musicalTypingKey(semitoneOfKey(play_rules::keyOfNote(note.name()))),
                                        "fonts/Marker Felt.ttf", 24);
    letter->setTextColor(engine::Color{59, 39, 120, 255});
    letter->setPosition(cap->contentSize().width / 2, cap->contentSize().height / 2 + 3);
    cap->addChild(letter);
    return cap;
}

const play_rules::KeyPlace* keyPlace(const std::string& name) {
    for (const play_rules::KeyPlace& place : play_rules::keyboard())
        if (place.name == name) return &place;
    return nullptr;
}

// The pause button sits in the top bar beside the back button.
constexpr float kPauseButtonX = 1110.0f;
constexpr int kPauseOverlayDepth = 2000;

int playEffect(const std::string& path) {
    return engine::Engine::get().effects().play(path, false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

std::shared_ptr<GameScene> GameScene::create() {
    return createScreenLayer<GameScene>();
}

std::shared_ptr<engine::Scene> GameScene::createScene() {
    return createScreenScene<GameScene>();
}

GameScene::GameScene() {
    setClassName("GameScene");
}

bool GameScene::init() {
    mis = 0;
    fenperfect = 0;
    fengood = 0;
    fenqiangpai = 0;
    lastRun = RunExtras();

    engine::Engine& eng = engine::Engine::get();
    winSize = eng.director().visibleSize();
    const float w = winSize.width, h = winSize.height;
    eng.spriteFrames().addFromFile("boom.plist");

    feedbackName = "chushigood.png";
    feedbackSprite = cachedPicture(feedbackName);
    feedbackSprite->setPosition(w / 2, h / 2 + 100);
    feedbackSprite->setVisible(false);
    addChild(feedbackSprite, 204);

    auto background = cachedPicture("back_ground_b.png");
    background->setPosition(w / 2, h / 2 + 136);
    auto topBar = cachedPicture("start_top.png");
    topBar->setPosition(background->position().x, background->position().y + 200);
    topBar->setScale(1.6f, 1.0f);
    addChild(topBar, 0);
    addChild(background, 0);

    auto hitBar = cachedPicture("Keytiao.png");
    hitBar->setPosition(w / 2, h / 4 + 95);
    hitBar->setScale(1.5f, 2.0f);
    addChild(hitBar, 1);

    if (auto back = engine::Button::create("back.png", "back.png")) {
        back->setPosition(1200, 680);
        back->setClickHandler([this](engine::Button&) { toxuanze(); });
        addChild(back, 1);
        backButton = back;
    }
    if (auto pause = engine::Button::create("pause.png", "pause.png")) {
        pause->setPosition(kPauseButtonX, 680);
        pause->setName("pauseButton");
        pause->setClickHandler([this](engine::Button&) { pauseRun(); });
        addChild(pause, 1);
        pauseButton = pause;
    }

    burstSprite = cachedPicture("back.png");
    burstSprite->setPosition(22, 33);
    burstSprite->setVisible(false);
    addChild(burstSprite, 1000);

    for (int i = 0; i <= 10; ++i) {
        auto wide = cachedPicture("WhiteDropBg.png");
        wide->setPosition(150.0f * i + 48, 310);
        wide->setScale(1.17f, 1.2f);
        addChild(wide, 100);
        auto narrow = cachedPicture("WhiteDropBg.png");
        narrow->setPosition(150.0f * i + 122, 310);
        narrow->setScale(0.82f, 1.2f);
        addChild(narrow, 100);
    }

    for (const play_rules::KeyPlace& place : play_rules::keyboard()) {
        auto key = place.black ? engine::Button::create("black_up.png", "black_down.png")
                               : engine::Button::create("white_up.png", "white_down.png");
        if (!key) continue;
        key->setAnchorPoint({0, 0});
        key->setPosition(place.x, place.y);
        key->setScale(place.scaleX, place.scaleY);
        key->setName(place.name);
        // The key pictures have clear margins (the black keys sit on the white-key boundaries):
        // only the key itself takes a finger, not the white key under a black key's margin.
        key->setTouchAreaToOpaquePart();
        key->setTouchHandler([this](engine::Button& button, engine::TouchPhase phase,
                                    const engine::Touch& touch) { touchEvent(button, phase, touch.finger); });
        addChild(key, place.depth);
    }

    inputOffsetMs = tap_timing::parseOffsetMs(eng.store().get(tap_timing::kInputOffsetKey));
    getTile(std::string(), songScorePath(engine::Engine::get().files(), leixing, lujing));
    lastRun.practice = playChoice.practice;
    lastRun.settings = practice;
    if (playChoice.practice) {
        // What is being practised, under the top bar's logo; a speed-up brings its speed up to date.
        practiceCaption = engine::Label::create(practiceLine(practice, speed), "", 20);
        practiceCaption->setAnchorPoint({0, 0.5f});
        practiceCaption->setPosition(14, 628);
        addChild(practiceCaption, 1);
    }

    if (practice.loop) {
        // A loop runs until the player stops it: this button ends it with its result.
        if (auto stop = engine::Button::create("lan.png", "lan.png")) {
            stop->setName(kStopName);
            stop->setPosition(990, 680);
            stop->setScale(1.3f);
            stop->setClickHandler([this](engine::Button&) { toTishi(); });
            addChild(stop, 1);
            auto label = engine::Label::create("结束", "", 24);
            label->setTextColor({40, 60, 120, 255});
            label->setPosition(990, 680);
            addChild(label, 2);
        }
    }
    return true;
}

void GameScene::pauseRun() {
    if (runPaused) return;
    runPaused = true;
    pause();
    // The count-in's clicks stand with the rest and go on from there when the run does.
    const double intoCountIn = workTime() - countInStartedAt;
    if (countInVoice >= 0 && intoCountIn < play_rules::kCountIn) {
        engine::Engine::get().effects().stop(countInVoice);
        countInVoice = -1;
        countInResumeFrom = intoCountIn;
    }
    pauseOverlay =
        makePauseOverlay({[this] { resumeRun(); }, [this] { restartRun(); }, [this] { toxuanze(); }});
    addChild(pauseOverlay, kPauseOverlayDepth);
}

void GameScene::resumeRun() {
    if (!runPaused) return;
    runPaused = false;
    if (pauseOverlay) pauseOverlay->removeFromParent();
    pauseOverlay.reset();
    holdClock();  // a run that waits for a key keeps waiting
    if (countInResumeFrom >= 0.0)
        countInVoice = engine::Engine::get().effects().playFrom(kCountInSample, countInResumeFrom);
    countInResumeFrom = -1.0;
}

void GameScene::restartRun() {
    switchTo(Screen::Play);
}

void GameScene::onBackground() {
    pauseRun();
}

void GameScene::getTile(std::string /*first*/, std::string second) {
    countInVoice = playEffect(kCountInSample);
    countInStartedAt = engine::Engine::get().director().time();
    const ParsedScore score = parseScoreFile(engine::Engine::get().files().read(second));
    // A missing, empty or damaged file gives no bars: the run ends at once with no result.
    scoreUnreadable = score.barCount <= 0;
    if (scoreUnreadable)
        logTagged(engine::LogPriority::Warn, "challenge",
                  "score file %s cannot be read: the run has no result", second.c_str());
    leadBars = score.leadBars;
    backingBars = score.backingBars;
    barCount = score.barCount;
    barInterval = score.barInterval;
    practice = practice_rules::clamped(playChoice.settings, barCount);
    speed = practice.speed;
    ramp = practice_rules::PassRamp(speed);
    course = practice_rules::BarCourse(barCount, practice);
    // The bar clock calls once per bar of the course and once more to end the run; a loop's runs
    // until it is stopped. The engine counts a negative or NaN interval as 0: one bar per frame.
    const unsigned calls =
        practice.loop ? engine::kRepeatForever : static_cast<unsigned>(course.barsPerPass());
    barClock = schedule([this](double dt) { dropjie(dt); },
                        practice_rules::atSpeed(static_cast<double>(barInterval), speed), calls,
                        play_rules::kCountIn);
    hud.build(*this, gequmingzi, course.barsPerPass(),
              practice_rules::atSpeed(static_cast<double>(barInterval), speed));
}

void GameScene::startPass(int next) {
    ramp.passClosed(next - 1);
    if (ramp.speed() == speed) return;
    speed = ramp.speed();
    if (practiceCaption) practiceCaption->setText(practiceLine(practice, speed));
    // From this bar on the bar clock keeps the new speed's interval.
    unschedule(barClock);
    const double interval = practice_rules::atSpeed(static_cast<double>(barInterval), speed);
    barClock = schedule([this](double dt) { dropjie(dt); }, interval, engine::kRepeatForever, interval);
}

void GameScene::settle(const engine::Node& note, play_rules::Judgement judgement) {
    auto found = noteRuns.find(&note);
    if (found == noteRuns.end()) return;
    ramp.noteSettled(found->second.pass, judgement);
    noteRuns.erase(found);
}

GameScene::NoteRun GameScene::noteRunOf(const engine::Node& note) const {
    auto found = noteRuns.find(&note);
    return found == noteRuns.end() ? NoteRun{pass, speed} : found->second;
}

void GameScene::dropjie(double /*dt*/) {
    if (practice.wait && !waitWatcher) {
        // The watch runs on the scene's clock, which goes on while this screen's stands.
        if (engine::Scene* root = scene())
            waitWatcher = root->schedule([this](double) { watchForWait(); }, 0.0);
    }
    const practice_rules::BarStep step = course.next();
    if (step.passStart && step.pass > 0) {
        startPass(step.pass);
        hud.restartBars(practice_rules::atSpeed(static_cast<double>(barInterval), speed));
    }
    hud.barClockTicked();
    if (!step.end) {
        pass = step.pass;
        const auto bar = static_cast<std::size_t>(step.bar);
        leadBar = leadBars[bar];
        // A lead bar without a backing bar of its own plays without backing.
        backingBar = bar < backingBars.size() ? backingBars[bar] : Bar();
        leadCursor = 0;
        backingCursor = 0;
        leadNoteCount = static_cast<int32_t>(leadBar.size());
        backingNoteCount = static_cast<int32_t>(backingBar.size());
        ++barCursor;
        drop2(barCursor);
        drop(barCursor);
    } else {
        ramp.passClosed(pass);
        unschedule(barClock);
        runAction(engine::sequence(engine::delay(practice_rules::atSpeed(play_rules::kEndDelay, speed)),
                                   engine::call([this] { toTishi(); })));
    }
}

void GameScene::drop(int32_t bar) {
    if (bar != barCursor) return;  // a newer bar has taken over the cursors
    if (leadCursor < static_cast<int32_t>(leadBar.size())) {
        // The gap stored with a note is the wait after it, so it is taken here, before delaya()
        // moves the cursor on.
        leadGap = noteGap(leadBar[static_cast<std::size_t>(leadCursor)]);
        delaya(bar);
    }
}

void GameScene::delaya(int32_t bar) {
    if (bar != barCursor) return;
    if (leadCursor < static_cast<int32_t>(leadBar.size())) {
        leadName = noteName(leadBar[static_cast<std::size_t>(leadCursor)]);
        const std::optional<play_rules::Lane> lane = play_rules::laneOf(leadName);
        if (lane) {
            leadLetter = leadName.substr(0, 1);
            laneX = lane->x;
            currentNote = cachedPicture(lane->picture);
            currentNote->setPosition(laneX, play_rules::kSpawnY);
            leadName += ".mp3";
            currentNote->setName(leadName);
            const int tag = 1000 + 100 * barCursor + leadCursor;
            currentNote->setTag(tag);
            addChild(currentNote, play_rules::kNoteDepth);
            liveNotes.push_back(currentNote);
            if (engine::Engine::get().director().keyboardInUse()) showNoteKey(*currentNote, true);
            noteRuns[currentNote.get()] = {pass, speed};
            ramp.noteSpawned(pass);
            const double fall = practice_rules::atSpeed(play_rules::kFallSeconds, speed);
            currentNote->runAction(engine::moveTo(fall, {laneX, play_rules::kEndY}));
            runAction(engine::sequence(engine::delay(fall), engine::call([this, tag] { remove(tag); })));
        } else if (!leadName.empty()) {
            logDebug("lead note '%s' has no lane: skipped", leadName.c_str());
        }
    }
    ++leadCursor;
    if (leadCursor < leadNoteCount) {
        runAction(
            engine::sequence(engine::delay(practice_rules::atSpeed(play_rules::gapSeconds(leadGap), speed)),
                             engine::call([this, bar] { drop(bar); })));
    }
}

void GameScene::drop2(int32_t bar) {
    if (bar != barCursor) return;
    if (backingCursor < static_cast<int32_t>(backingBar.size())) {
        const NoteRecord& note = backingBar[static_cast<std::size_t>(backingCursor)];
        backingGap = noteGap(note);
        backingSample = notePath(noteName(note));
        delaya2(bar);
    }
}

void GameScene::delaya2(int32_t bar) {
    if (bar != barCursor) return;
    const std::string sample = backingSample;
    runAction(engine::sequence(engine::delay(practice_rules::atSpeed(play_rules::kBackingDelay, speed)),
                               engine::call([this, sample] { remove3(sample); })));
    ++backingCursor;
    if (backingCursor < backingNoteCount) {
        runAction(engine::sequence(
            engine::delay(practice_rules::atSpeed(play_rules::gapSeconds(backingGap), speed)),
            engine::call([this, bar] { drop2(bar); })));
    }
}

void GameScene::remove3(const std::string& sample) {
    // Only the length of the path tells a rest from a note: nine bytes or fewer stay silent, ten
    // or more are played. The limit therefore depends on what notePath() puts around the name.
    if (sample.size() > 9) playEffect(sample);
}

void GameScene::remove(int tag) {
    auto found = std::find_if(liveNotes.begin(), liveNotes.end(),
                              [tag](const auto& note) { return note->tag() == tag; });
    if (found == liveNotes.end()) return;  // judged already
    const engine::Vec2 leftAt = (*found)->position();
    settle(**found, play_rules::Judgement::Late);
    (*found)->removeFromParent();
    liveNotes.erase(found);
    ++mis;
    hud.fellUntouched(leftAt);
}

std::shared_ptr<engine::Node> GameScene::keyTarget(const engine::KeyPress& press) {
    if (press.key == kBackKey || press.key == "P") {
        if (!runPaused) return pauseButton;
        return pauseOverlay ? pauseOverlay->childByName(kResumeButtonName) : nullptr;
    }
    if (runPaused) return nullptr;
    const int semitone = musicalTypingSemitone(press.key);
    if (semitone < 0) return nullptr;
    return childByName(kKeyOfSemitone[semitone % 12]);
}

std::shared_ptr<engine::Node> GameScene::noteTarget(int midiNote) {
    if (runPaused) return nullptr;
    const std::string lane = laneName(midiNoteName(midiNote));
    return lane.empty() ? nullptr : childByName(lane);
}

void GameScene::onKeyboardInUse(bool inUse) {
    // Made at the first key press, so a screen played by touch alone stays as it was built.
    if (inUse && keyLetters.empty()) {
        for (const play_rules::KeyPlace& place : play_rules::keyboard())
            if (auto key = childByNameAs<engine::Button>(place.name))
                addKeyLetter(*this, *key, place, keyLetters);
    }
    for (const auto& letter : keyLetters) letter->setVisible(inUse);
    for (const auto& note : liveNotes) showNoteKey(*note, inUse);
}

void GameScene::showNoteKey(engine::Picture& note, bool shown) {
    std::shared_ptr<engine::Node> cap = note.childByName("noteKey");
    if (!cap && shown) {
        cap = makeNoteKey(note);
        note.addChild(cap);
    }
    if (cap) cap->setVisible(shown);
}

void GameScene::touchEvent(engine::Button& key, engine::TouchPhase type, int finger) {
    if (type == engine::TouchPhase::Ended || type == engine::TouchPhase::Cancelled) keyNotes.release(finger);
    if (type != engine::TouchPhase::Began) return;
    const std::string& keyName = key.name();
    auto found = std::find_if(liveNotes.begin(), liveNotes.end(), [this, &keyName](const auto& note) {
        // While the run waits only a note standing at the middle goes on; a press of another key
        // judges nothing, whatever falls above.
        return play_rules::keyOfNote(note->name()) == keyName &&
               (!waiting || practice_rules::reachedMiddle(note->position().y));
    });
    if (found == liveNotes.end() && waiting) {
        ++lastRun.wrongPresses;
        if (const play_rules::KeyPlace* place = keyPlace(keyName)) flashWrongPress(*place);
        return;
    }
    if (found == liveNotes.end()) {
        ++lastRun.wrongPresses;
        if (const play_rules::KeyPlace* place = keyPlace(keyName)) hud.pressedEmpty(*place);
        return;
    }

    std::shared_ptr<engine::Picture> note = *found;
    const NoteRun run = noteRunOf(*note);
    const float seen = note->position().y;
    // With an input offset the tap is judged where the note stood that much later (or earlier).
    const float y = tap_timing::judgedHeight(seen, inputOffsetMs, run.speed);
    lastHitPos = note->position();
    note->removeFromParent();
    liveNotes.erase(found);
    keyNotes.press(finger, kPianoSampleFolder + note->name());  // the node is named after its sample file

    // A note that stood waiting for its key is met where it should be, whatever the input offset.
    const bool stood = waiting && practice_rules::reachedMiddle(seen);
    const play_rules::Judgement judgement = stood           ? play_rules::Judgement::Perfect
                                            : practice.wait ? practice_rules::judgeWaiting(y)
                                                            : play_rules::judgeHeight(y);
    // A run that waits for the player has no timing to speak of.
    if (!practice.wait) lastRun.offsets.push_back(tap_timing::offsetSeconds(seen, run.speed));
    settle(*note, judgement);
    feedbackName = play_rules::judgementPicture(judgement);
    switch (judgement) {
        case play_rules::Judgement::Late:
            ++mis;
            break;
        case play_rules::Judgement::Early:
            ++fenqiangpai;
            break;
        case play_rules::Judgement::Perfect:
            ++fenperfect;
            break;
        case play_rules::Judgement::Good:
            ++fengood;
            break;
    }
    hud.judged(judgement == play_rules::Judgement::Perfect || judgement == play_rules::Judgement::Good);
    if (waiting) {
        // The run goes on once no note stands at the middle any more (a chord waits for all its keys).
        waiting = std::any_of(liveNotes.begin(), liveNotes.end(), [](const auto& live) {
            return practice_rules::reachedMiddle(live->position().y);
        });
        holdClock();
    }
    runAction(engine::together(engine::call([this] { animation(); }), engine::call([this] { chugood(); })));
}

void GameScene::watchForWait() {
    if (waiting) return;
    // The check runs before this frame's actions: a note that went past the middle in the last
    // frame is put back on it, and the run stands from here.
    for (const auto& note : liveNotes) {
        if (!practice_rules::reachedMiddle(note->position().y)) continue;
        note->setPosition(note->position().x, play_rules::kPerfectMiddleY);
        waiting = true;
    }
    if (waiting) holdClock();
}

void GameScene::holdClock() {
    if (waiting || runPaused)
        pause();
    else
        resume();
}

void GameScene::flashWrongPress(const play_rules::KeyPlace& key) {
    auto flash = engine::Picture::create(key.black ? "key_flash_black.png" : "key_flash.png");
    if (!flash) return;
    flash->setName(kWrongPressName);
    flash->setColor({255, 70, 70, 255});
    flash->setAnchorPoint({0, 0});
    flash->setPosition(key.x, key.y);
    flash->setScale(key.scaleX, key.scaleY);
    addChild(flash, key.depth + 1);
    // The run stands while it waits, so the scene's own clock takes the flash down.
    std::weak_ptr<engine::Node> shown = flash;
    if (engine::Scene* root = scene())
        root->runAction(engine::sequence(engine::delay(0.25), engine::call([shown] {
                                             if (auto node = shown.lock()) node->removeFromParent();
                                         })));
}

void GameScene::chugood() {
    feedbackSprite->setPicture(engine::Engine::get().textures().get(feedbackName));
    // The previous pop-up left the sprite at 1.5, so the starting size of two thirds is set again
    // for every hit.
    feedbackSprite->setScale(0.6666667f);
    feedbackSprite->runAction(engine::sequence(engine::show(), engine::scaleTo(0.3, 1.5f), engine::hide()));
}

void GameScene::animation() {
    engine::Engine& eng = engine::Engine::get();
    std::vector<std::shared_ptr<const engine::SpriteFrame>> frames;
    for (int i = 1; i <= 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "0%d.png", i);
        // A frame that is not in the cache is left out, so the burst gets shorter instead of
        // holding an empty frame.
        if (auto frame = eng.spriteFrames().find(name)) frames.push_back(frame);
    }
    eng.animations().add("walk", engine::Animation::create(frames, 0.06));
    std::shared_ptr<engine::Animation> burst = eng.animations().find("walk");
    burstSprite->setPosition(lastHitPos);
    burstSprite->runAction(engine::sequence(engine::show(), engine::animate(burst), engine::hide()));
}

void GameScene::toTishi() {
    lastRun.endSpeed = speed;
    lastRun.cleanPasses = ramp.cleanPasses();
    switchTo(Screen::Result);
}

void GameScene::toxuanze() {
    switchTo(Screen::SongList);
}
