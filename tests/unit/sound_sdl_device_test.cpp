// The SDL sound device: opens on SDL's dummy driver (what the tests run with), decodes at its own
// rate and starts voices; without a usable driver or sound card it gives no device and logs why in
// one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/backend/sdl/sdl_sound.h"
#include "engine/core/log.h"

namespace {

class DriverScope {
public:
    explicit DriverScope(const char* driver) {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~DriverScope() {
        if (had_) {
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(SdlSound, OpensAt44100AndStartsVoices) {
    DriverScope driver("dummy");
    engine::Log log;
    engine::setDefaultLog(&log);
    auto device = engine::createSdlSoundDevice();
    ASSERT_TRUE(device) << log.lines();
    EXPECT_EQ(device->sampleRate(), 44100);
    // A short 8-bit mono WAV at 22.05 kHz comes back converted to the device's rate.
    std::string wav = std::string("RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24) +
                      std::string("\x22\x56\x00\x00\x22\x56\x00\x00\x01\x00\x08\x00", 12) +
                      std::string("data\x08\x00\x00\x00", 8) +
                      std::string("\xc0\xc0\xc0\xc0\xc0\xc0\xc0\xc0", 8);
    std::string error;
    auto sample = device->decode(wav, error);
    ASSERT_TRUE(sample) << error;
    EXPECT_EQ(sample->sampleRate, 44100);
    EXPECT_EQ(sample->frames(), 16u);
    int first = device->start(sample, {});
    int second = device->start(sample, {});
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    device->advance(1.0 / 60.0);
    device.reset();
    EXPECT_NE(log.lines().find("audio device"), std::string::npos) << log.lines();
    engine::setDefaultLog(nullptr);
}

TEST(SdlSound, NoUsableDriverGivesNoDeviceAndSaysWhy) {
    DriverScope driver("no-such-driver");
    engine::Log log;
    engine::setDefaultLog(&log);
    EXPECT_FALSE(engine::createSdlSoundDevice());
    EXPECT_NE(log.lines().find("W/audio: no sound card to play on ("), std::string::npos) << log.lines();
    engine::setDefaultLog(nullptr);
}

// ALSA on a machine without a sound card: SDL's attempt makes ALSA print its configuration errors,
// a dozen lines, to stderr; the game keeps them quiet and logs its one line.
TEST(SdlSound, NoSoundCardGivesOneLineAndNoWallOfAlsaErrors) {
    DriverScope driver("alsa");
    engine::Log log;
    engine::setDefaultLog(&log);
    std::fflush(stderr);
    const int savedStderr = dup(2);
    FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    dup2(fileno(captured), 2);
    auto device = engine::createSdlSoundDevice();
    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    std::string printed;
    std::rewind(captured);
    for (int c; (c = std::fgetc(captured)) != EOF;) printed += static_cast<char>(c);
    std::fclose(captured);
    engine::setDefaultLog(nullptr);
    if (device) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_NE(log.lines().find("W/audio: no sound card to play on ("), std::string::npos) << log.lines();
}

}  // namespace
