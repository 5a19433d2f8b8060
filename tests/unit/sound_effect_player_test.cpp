// The effect player over the headless device: preload and play, the audio log, missing and
// outside names, a silent engine without a device, preload and play from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/backend/headless/headless_sound.h"
#include "engine/core/log.h"
#include "engine/services/sound/audio_log.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/store/files.h"

namespace {

namespace fs = std::filesystem;
using engine::EffectPlayer;
using engine::HeadlessSoundDevice;

// A missing file reads as an empty string, so a log that was never written shows up as a count of
// 0 or a text mismatch.
std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa". An empty part would match size + 1 times.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each test gets its own directory, file store, log and clock. Players refer to these members, so
// they are kept as locals of the test body, which are gone before TearDown runs.
class EffectPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place and returns a pointer to the
        // same buffer.
        char pattern[] = "/tmp/effect-player-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ + "/pkg/1111");
        // 0.1 s tones of different levels, as 16-bit stereo WAV.
        for (int n = 0; n < 40; ++n)
            writeTone("pkg/1111/n" + std::to_string(n) + ".wav", 0.01f * (n + 1), 4410);
        // Exists and can be read, but does not decode; this failure differs from a missing file.
        std::ofstream(root_ + "/pkg/1111/broken.mp3") << "not a sound";
        // Sits one level above the package root, where the names with ".." would lead if they were
        // followed.
        std::ofstream(root_ + "/secret.wav") << "outside the package";
        files_ = std::make_unique<engine::Files>(root_ + "/pkg", root_ + "/writable");
        // The default log points at a member of this fixture, so TearDown must unset it before the
        // fixture is destroyed.
        engine::setDefaultLog(&log_);
    }
    void TearDown() override {
        engine::setDefaultLog(nullptr);
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void writeTone(const std::string& name, float level, int frames) {
        std::vector<std::int16_t> data;
        for (int i = 0; i < frames; ++i) {
            // 0.0627 radians a frame is about 440 Hz at 44100 Hz. Both channels get the same
            // value, so the tone sits in the centre.
            auto v = static_cast<std::int16_t>(std::lrint(level * 32767.0f * std::sin(i * 0.0627)));
            data.push_back(v);
            data.push_back(v);
        }
        // ASSERT leaves only this helper, but a fatal failure during SetUp still keeps the test
        // body from running.
        ASSERT_TRUE(HeadlessSoundDevice::writeWav(root_ + "/" + name, data, 44100));
    }

    // A player over a headless device; `device` is left pointing at it.
    std::unique_ptr<EffectPlayer> makePlayer(HeadlessSoundDevice** device, const std::string& audioLog = "") {
        // The raw pointer is taken before ownership moves to the player, so it is valid only as
        // long as the player lives; do not use it after player.reset().
        auto sound = std::make_unique<HeadlessSoundDevice>();
        *device = sound.get();
        std::unique_ptr<engine::AudioLog> log;
        // Without a file name the pointer stays null and the player runs with no audio log.
        if (!audioLog.empty()) log = std::make_unique<engine::AudioLog>(audioLog);
        return std::make_unique<EffectPlayer>(
            *files_, std::move(sound), [this] { return clock_; }, std::move(log));
    }

    std::string root_;
    std::unique_ptr<engine::Files> files_;
    engine::Log log_;
    // Seconds. The player reads it through the callback at the time of the call, so a test moves
    // time by assigning here.
    double clock_ = 0.0;
};

TEST_F(EffectPlayerTest, PreloadedSamplePlaysIntoTheMix) {
    HeadlessSoundDevice* device = nullptr;
    auto player = makePlayer(&device);
    player->preload("1111/n9.wav");
    EXPECT_TRUE(player->isCached("1111/n9.wav"));
    int voice = player->play("1111/n9.wav");
    EXPECT_GT(voice, 0);
    // Mixing happens in advance(), not in play(). A sixtieth of a second is 735 frames, several
    // periods of the tone, so its peak is reached.
    player->advance(1.0 / 60.0);
    EXPECT_NEAR(device->peak(), 0.1f * 0.5f, 0.002f);  // the level of n9 after the mixer's headroom
    // Overlapping plays of one sample are separate voices.
    EXPECT_NE(player->play("1111/n9.wav"), player->play("1111/n9.wav"));
}

TEST_F(EffectPlayerTest, SampleNotPreloadedIsLoadedAtPlay) {
    HeadlessSoundDevice* device = nullptr;
    auto player = makePlayer(&device);
    // Pins the starting state, so the later isCached check shows that play() itself filled the
    // cache.
    EXPECT_FALSE(player->isCached("1111/n3.wav"));
    EXPECT_GT(player->play("1111/n3.wav"), 0);
    EXPECT_TRUE(player->isCached("1111/n3.wav"));
}

TEST_F(EffectPlayerTest, MissingOrOutsideNamesAreSilentAndLoggedOnce) {
    HeadlessSoundDevice* device = nullptr;
    const std::string logFile = root_ + "/audio.jsonl";
    auto player = makePlayer(&device, logFile);
    // The space after c4.mp3 belongs to the name, and "1111" is a directory. The others are
    // missing, lead outside the package, are empty or do not decode.
    const char* names[] = {"1111/e3m.mp3",          "1111/c4.mp3 ", "../secret.wav",
                           "1111/../../secret.wav", "/etc/passwd",  "",
                           "1111/broken.mp3",       "1111"};
    for (const char* name : names) {
        // One preload and two plays ask for each name three times, yet the log may mention it only
        // once.
        player->preload(name);
        EXPECT_EQ(player->play(name), -1) << name;
        EXPECT_EQ(player->play(name), -1) << name;
    }
    player->advance(0.5);
    EXPECT_EQ(device->peak(), 0.0f);
    const std::string lines = log_.lines();
    for (const char* name : names) {
        // The space after the name keeps "1111" from also matching "1111/e3m.mp3", and lets the
        // empty name be found as "sound" and two spaces.
        EXPECT_EQ(count(lines, std::string("sound ") + name + " "), 1u) << name << "\n" << lines;
    }
    EXPECT_EQ(count(lines, "W/"), 0u) << "nothing above debug level";
    // Destroys the player and the audio log it owns, so the file is complete before it is read.
    player.reset();
    // Refused plays are logged too: eight names, two plays each, make 16 lines.
    EXPECT_EQ(count(slurp(logFile), "\"op\": \"play\""), 2 * std::size(names));
}

TEST_F(EffectPlayerTest, AudioLogKeepsRequestOrderAndFrameTimes) {
    HeadlessSoundDevice* device = nullptr;
    const std::string logFile = root_ + "/audio.jsonl";
    auto player = makePlayer(&device, logFile);
    player->preload("1111/n1.wav");
    // The clock moves before advance(), so this frame is the one at which the player sees 0.5.
    clock_ = 0.5;
    player->advance(0.5);
    player->play("1111/n1.wav");
    // A preload from another thread carries the time the main thread last saw.
    clock_ = 0.75;
    // Joining at once fixes the order of the log lines and keeps the thread from overlapping the
    // main thread. The clock already says 0.75, but the line must carry 0.5.
    std::thread([&] { player->preload("1111/n2.wav"); }).join();
    // The arguments after the name are loop, pitch, pan and gain. The play reads the clock itself,
    // hence 0.75 in its line, and the missing file does not keep the request out of the log.
    player->play("1111/missing.mp3", true, 2.0f, -0.5f, 0.25f);
    player.reset();
    // Compares the whole text, so field order, spacing and number format (0 and 1 without
    // decimals) are all fixed here.
    EXPECT_EQ(slurp(logFile),
              "{\"t\": 0, \"op\": \"preload\", \"path\": \"1111/n1.wav\"}\n"
              "{\"t\": 0.5, \"op\": \"play\", \"path\": \"1111/n1.wav\", \"loop\": false, \"pitch\": 1, "
              "\"pan\": 0, "
              "\"gain\": 1}\n"
              "{\"t\": 0.5, \"op\": \"preload\", \"path\": \"1111/n2.wav\"}\n"
              "{\"t\": 0.75, \"op\": \"play\", \"path\": \"1111/missing.mp3\", \"loop\": true, \"pitch\": 2, "
              "\"pan\": "
              "-0.5, \"gain\": 0.25}\n");
}

TEST_F(EffectPlayerTest, WithoutADeviceEveryRequestIsLoggedAndNothingPlays) {
    const std::string logFile = root_ + "/audio.jsonl";
    // The null second argument is the absent device; the audio log must work without it.
    auto player = std::make_unique<EffectPlayer>(
        *files_, nullptr, [] { return 0.0; }, std::make_unique<engine::AudioLog>(logFile));
    EXPECT_EQ(player->device(), nullptr);
    player->preload("1111/n1.wav");
    // The file exists and would play on a device, so -1 comes from the missing device alone.
    EXPECT_EQ(player->play("1111/n1.wav"), -1);
    player->advance(1.0 / 60.0);
    // Neither call has a device to act on; both must return without using the null pointer.
    player->pauseBackgroundMusic();
    player->resumeBackgroundMusic();
    player.reset();
    std::string text = slurp(logFile);
    EXPECT_EQ(count(text, "\"op\": \"preload\""), 1u);
    EXPECT_EQ(count(text, "\"op\": \"play\""), 1u);
}

// The preload thread fills the cache while the main thread plays the same samples: every play
// sounds (it loads, finds the cached sample, or waits for the load in flight) and each sample is
// decoded exactly once.
TEST_F(EffectPlayerTest, PreloadThreadAndPlaysShareTheCache) {
    // A new player in each round starts with an empty cache, giving the two threads five chances
    // to interleave differently.
    for (int round = 0; round < 5; ++round) {
        HeadlessSoundDevice* device = nullptr;
        auto player = makePlayer(&device);
        std::thread preloader([&] {
            for (int n = 0; n < 40; ++n) player->preload("1111/n" + std::to_string(n) + ".wav");
        });
        int sounded = 0;
        // Plays run from 39 down while the preloader runs from 0 up. They meet on the way, so some
        // samples are likely to be loaded by play() and others found in the cache.
        for (int n = 39; n >= 0; --n) {
            // The comparison adds 1 for each play that returned a voice.
            sounded += player->play("1111/n" + std::to_string(n) + ".wav") > 0;
            player->advance(1.0 / 240.0);
        }
        // The thread uses this round's player, so it must end before the player does. Leaving the
        // loop before the join would also destroy a joinable thread, which terminates the program.
        preloader.join();
        EXPECT_EQ(sounded, 40);
        for (int n = 0; n < 40; ++n) EXPECT_TRUE(player->isCached("1111/n" + std::to_string(n) + ".wav"));
    }
    // Checked over all rounds: a load that fails leaves a debug line, and none is expected here.
    EXPECT_EQ(count(log_.lines(), "D/audio"), 0u) << log_.lines();
}

TEST(HeadlessSound, MixesExactlyTheSummedTimeAndWritesIt) {
    char pattern[] = "/tmp/headless-sound-XXXXXX";
    std::string dir = mkdtemp(pattern);
    const std::string wavFile = dir + "/run.wav";
    // Declared outside the block so that the count outlives the device.
    std::size_t samples = 0;
    {
        // The inner block ends the device's life before the WAV file is read back below.
        HeadlessSoundDevice device(wavFile);
        auto tone = std::make_shared<engine::PcmSample>();
        tone->channels = 1;
        tone->samples.assign(4410, 16384);  // 0.5
        device.start(tone, {});
        // 61 frames of 1/61 s: rounding per frame would drift; summing does not.
        for (int i = 0; i < 61; ++i) device.advance(1.0 / 61.0);
        // Zero and negative steps must add no frames; the count below would show it.
        device.advance(0.0);
        device.advance(-1.0);
        // A frame step is 44100 / 61 = 722.95 frames; rounding each to 723 would give 44103 in
        // all.
        EXPECT_EQ(device.framesMixed(), 44100u);
        samples = device.recording().size();
        EXPECT_EQ(samples, 44100u * 2);
        // The mixer's look-ahead delays the output by 64 frames, so this is frame 100 of the tone.
        // Its level of 0.5 is halved by the headroom, and the factor 2 picks the left channel.
        EXPECT_EQ(device.recording()[(64 + 100) * 2],
                  static_cast<std::int16_t>(std::lrint(0.25f * 32767.0f)));
    }
    std::string bytes = slurp(wavFile);
    std::string error;
    HeadlessSoundDevice reader;
    auto decoded = reader.decode(bytes, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->channels, 2);
    std::vector<std::int16_t> values = decoded->values();
    EXPECT_EQ(values.size(), samples);
    // The tolerance of 1e-4 is about three 16-bit steps, enough for the rounding when the file was
    // written.
    EXPECT_NEAR(values[(64 + 100) * 2] * engine::kPcmScale, 0.25f, 1e-4);
    // No partial file may remain beside the finished recording.
    EXPECT_FALSE(fs::exists(wavFile + ".part"));
    fs::remove_all(dir);
}

TEST(HeadlessSound, AStopRequestEndsALongStepBetweenBlocks) {
    // Counts how often the device asks whether to stop; the callback says yes from the eleventh
    // time on.
    std::atomic<int> asked{0};
    // The stop comes from another thread (a signal handler's flag) while the step is being mixed.
    HeadlessSoundDevice device("", 44100, [&asked] { return ++asked > 10; });
    device.advance(1e9);  // 4.4e13 frames: never finished without the stop
    // The question comes before each block of 256 frames: ten refusals let ten blocks through,
    // 2560 frames, and the eleventh answer ends the step.
    EXPECT_EQ(device.framesMixed(), 10u * 256u);
}

}  // namespace
