// Sound decoding from memory: WAV encodings, MP3 and Ogg from the package, damaged and foreign bytes.
#include "engine/services/sound/sound_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers check for empty
// bytes first; otherwise a missing asset would look like a decoder failure.
std::string readAsset(const std::string& name) {
    std::ifstream in(std::string(PIANO_ASSETS_DIR) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Appends the low `bytes` bytes of v, lowest first, as WAV headers and samples need: put(out,
// 0xC000, 2) adds 00 then C0. Higher bits are dropped, and `bytes` must not exceed 4, the width of
// v.
void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A WAV file whose data chunk holds `data` as given.
std::string wav(int format, int channels, int rate, int bits, const std::string& data,
                std::uint32_t claimed = 0) {
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: the header here is 44 bytes, so 36 plus the
    // data.
    put(out, 36 + static_cast<std::uint32_t>(data.size()), 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, static_cast<std::uint32_t>(format), 2);
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 22050 Hz, two channels and 16 bits give 88200 and 4.
    put(out, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    put(out, static_cast<std::uint32_t>(channels * bits / 8), 2);
    put(out, static_cast<std::uint32_t>(bits), 2);
    out += "data";
    // A claimed length of 0 means the true one, so a test can overstate the data chunk but cannot
    // claim an empty one. The RIFF size above stays true either way.
    put(out, claimed ? claimed : static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

TEST(SoundDecoder, ReadsWavEncodings) {
    struct Case {
        const char* name;
        int format, channels, bits;
        std::string data;
        std::vector<float> expected;
        int expectedChannels;
    };
    std::string pcm16, pcm24, pcm8, f32, quad;
    // Signed 16-bit values are divided by 32768: 0x4000 is 16384, and 0xC000 is -16384 in two's
    // complement.
    put(pcm16, 0x4000, 2);              // 0.5
    put(pcm16, 0xC000, 2);              // -0.5
    // 24-bit values are divided by 8388608. 0x200000 is 2097152, a quarter of that; 0xE00000 must
    // be sign-extended from bit 23 to come out as -0.25.
    put(pcm24, 0x200000, 3);            // 0.25
    put(pcm24, 0xE00000, 3);            // -0.25
    // 8-bit WAV is unsigned with silence at 0x80, so 0xC0 is (192 - 128) / 128 = 0.5.
    pcm8 = std::string("\x80\xC0", 2);  // 0, 0.5
    float values[] = {0.75f, -1.0f};
    // Copies the floats as they lie in memory, which matches the file's byte order on a
    // little-endian machine.
    f32.assign(reinterpret_cast<const char*>(values), sizeof values);
    // One frame of four channels: 0.125, 0.25, 0.375, 0.5. The expected pair shows that the last
    // two are dropped, not mixed in.
    for (int v : {0x1000, 0x2000, 0x3000, 0x4000}) put(quad, static_cast<std::uint32_t>(v), 2);
    Case cases[] = {
        {"16-bit stereo", 1, 2, 16, pcm16, {0.5f, -0.5f}, 2},
        {"16-bit mono", 1, 1, 16, pcm16, {0.5f, -0.5f}, 1},
        {"24-bit mono", 1, 1, 24, pcm24, {0.25f, -0.25f}, 1},
        {"8-bit mono", 1, 1, 8, pcm8, {0.0f, 0.5f}, 1},
        {"float mono", 3, 1, 32, f32, {0.75f, -1.0f}, 1},
        {"four channels keep the first two", 1, 4, 16, quad, {0.125f, 0.25f}, 2},
    };
    for (const Case& c : cases) {
        std::string error;
        auto s = engine::decodeSound(wav(c.format, c.channels, 22050, c.bits, c.data), error);
        // A fatal check, because the lines below dereference the result.
        ASSERT_TRUE(s) << c.name << ": " << error;
        EXPECT_EQ(s->sampleRate, 22050) << c.name;
        EXPECT_EQ(s->channels, c.expectedChannels) << c.name;
        // The sizes must agree before the loop indexes both vectors.
        ASSERT_EQ(s->samples.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(s->samples[i], c.expected[i]) << c.name;
    }
}

TEST(SoundDecoder, FloatSamplesAreKeptToFullScaleAndNaNIsSilence) {
    const float kMax = std::numeric_limits<float>::max();
    const float values[] = {kMax,
                            -kMax,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1.5f,
                            0.5f};
    const std::vector<float> expected = {1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.5f};
    std::string f32(reinterpret_cast<const char*>(values), sizeof values);
    std::string f64;
    // Widening a float to double is exact, and infinity and NaN carry over, so both encodings
    // share one list of expected values.
    for (float v : values) {
        double d = v;
        f64.append(reinterpret_cast<const char*>(&d), sizeof d);
    }
    for (const auto& [bits, data] : {std::pair{32, f32}, std::pair{64, f64}}) {
        std::string error;
        auto s = engine::decodeSound(wav(3, 1, 22050, bits, data), error);
        ASSERT_TRUE(s) << bits << ": " << error;
        // Whole vectors can be compared only because NaN has become 0; a NaN left in the samples
        // would not equal even itself.
        EXPECT_EQ(s->samples, expected) << bits;
    }
    // Converted to another rate, a second of the largest floats stays finite and near full scale.
    std::string loud;
    for (int i = 0; i < 22050; ++i) loud.append(reinterpret_cast<const char*>(&kMax), sizeof kMax);
    std::string error;
    auto s = engine::decodeSound(wav(3, 1, 22050, 32, loud), 44100, error);
    ASSERT_TRUE(s) << error;
    // The bound lies above 1 because a rate-conversion filter may overshoot at the abrupt start
    // and end of a full-scale signal.
    for (float v : s->samples) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1.5f) << v;
}

TEST(SoundDecoder, ConvertsToTheAskedRate) {
    std::string data;
    for (int i = 0; i < 22050; ++i) put(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000)), 2);
    std::string error;
    auto s = engine::decodeSound(wav(1, 1, 22050, 16, data), 44100, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->sampleRate, 44100);
    // 22050 frames at 22050 Hz last one second, so the converted sound must have exactly 44100
    // frames.
    EXPECT_EQ(s->frames(), 44100u);
    // Half a second in, far from both ends, a constant input must keep its level of about 0.244.
    EXPECT_NEAR(s->samples[22050], 8000.0f / 32768.0f, 1e-3);
}

TEST(SoundDecoder, RefusesBytesThatAreNoSound) {
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string oneSample;
    put(oneSample, 0x1000, 2);
    // The first 36 bytes of a WAV are the RIFF header (12) and the format chunk (24), so that case
    // ends before the data chunk. The ten-hour case holds 2 bytes, while one stereo 16-bit frame
    // needs 4, so no whole frame is left.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a sound file at all"},
        {"noise", noise},
        {"RIFF header only", "RIFF\x04\0\0\0WAVE"},
        {"WAV without data", wav(1, 1, 44100, 16, "").substr(0, 36)},
        {"WAV with 12-bit samples", wav(1, 1, 44100, 12, oneSample)},
        {"WAV with rate 0", wav(1, 1, 0, 16, oneSample)},
        {"WAV claiming 10 hours", wav(1, 2, 44100, 16, oneSample, 0xFFFFFFF0u)},  // cut short: 0 frames
        {"Ogg page of noise", "OggS" + noise},
        {"ID3 tag then noise", "ID3\x04\0\0\0\0\0\0" + noise},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by an earlier refusal cannot pass for
        // this one's.
        std::string error;
        auto s = engine::decodeSound(c.bytes, error);
        EXPECT_FALSE(s) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // The length limit: ten minutes of 8-bit mono at 4 kHz decode, one frame more does not.
    std::string error;
    // At 8-bit mono one byte is one frame, so 600 * 4000 bytes last exactly 600 seconds; 0x80
    // makes them silent.
    EXPECT_TRUE(engine::decodeSound(wav(1, 1, 4000, 8, std::string(600 * 4000, '\x80')), error)) << error;
    EXPECT_FALSE(engine::decodeSound(wav(1, 1, 4000, 8, std::string(600 * 4000 + 1, '\x80')), error));
    // The wording of the message is checked too, so rephrasing it in the decoder means changing
    // this line.
    EXPECT_NE(error.find("ten minutes"), std::string::npos) << error;
    // A rate no recording has (the header of a file the fuzzer made: 2 Hz) is refused at once.
    EXPECT_FALSE(engine::decodeSound(wav(1, 1, 2, 16, std::string(2200, '\x10')), 44100, error));
}

TEST(SoundDecoder, DecodesPackageMp3AndOggByContent) {
    struct Case {
        const char* file;
        const char* format;
        double minSeconds, maxSeconds;
    } cases[] = {{"1111/a4.mp3", "mp3", 5.9, 6.1}, {"jzg/kick.ogg", "ogg", 0.3, 3.0}};
    for (const Case& c : cases) {
        std::string bytes = readAsset(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        // The format is told from the bytes alone; the file name is not passed.
        EXPECT_STREQ(engine::soundFormatOf(bytes), c.format);
        std::string error;
        auto s = engine::decodeSound(bytes, 44100, error);
        ASSERT_TRUE(s) << c.file << ": " << error;
        double seconds = static_cast<double>(s->frames()) / s->sampleRate;
        EXPECT_GE(seconds, c.minSeconds) << c.file;
        EXPECT_LE(seconds, c.maxSeconds) << c.file;
        float peak = 0.0f;
        for (float v : s->samples) peak = std::max(peak, std::fabs(v));
        // Length alone would also accept a silent result, so the peak must show real sound, yet
        // stay within full scale.
        EXPECT_GT(peak, 0.05f) << c.file;
        EXPECT_LE(peak, 1.0f) << c.file;
    }
}

TEST(SoundDecoder, Mp3ThatTurnsFromStereoToMonoKeepsBothPartsInStereo) {
    // Two MP3 files joined byte for byte, the second mono (made with: lame -m m): the mono part
    // goes to both channels and nothing is read past the decoder's buffer. (The count-in is the
    // package's stereo MP3; the piano notes are mono.)
    std::string stereo = readAsset("1111/go.mp3");
    // This tone lies with the test data in the source tree, outside the package assets that
    // readAsset reaches.
    std::ifstream in(std::string(PIANO_SOURCE_DIR) + "/tests/unit/data/mono_tone.mp3", std::ios::binary);
    std::ostringstream mono;
    mono << in.rdbuf();
    ASSERT_FALSE(mono.str().empty());
    std::string error;
    // The stereo part decoded by itself gives the length against which the joined file is
    // measured.
    auto alone = engine::decodeSound(stereo, 44100, error);
    ASSERT_TRUE(alone) << error;
    auto joined = engine::decodeSound(stereo + mono.str(), 44100, error);
    ASSERT_TRUE(joined) << error;
    EXPECT_EQ(joined->channels, 2);
    // At least 4410 further frames, a tenth of a second, must come from the mono part. This also
    // keeps the subtraction below from wrapping under zero.
    ASSERT_GT(joined->frames(), alone->frames() + 44100 / 10);  // the mono tone is there too
    // Samples are interleaved, so frame `last` has its left value at last * 2 and its right value
    // one after it.
    std::size_t last = joined->frames() - 2000;                 // inside the 440 Hz tone
    EXPECT_FLOAT_EQ(joined->samples[last * 2], joined->samples[last * 2 + 1]);
}

TEST(SoundDecoder, CutFilesKeepWhatDecodesOrFailCleanly) {
    std::string error;
    std::string mp3 = readAsset("1111/a4.mp3");
    ASSERT_FALSE(mp3.empty());
    // Neither call asks for a rate, so both keep the file's own and their frame counts can be
    // compared.
    auto whole = engine::decodeSound(mp3, error);
    ASSERT_TRUE(whole) << error;
    auto half = engine::decodeSound(mp3.substr(0, mp3.size() / 2), error);
    ASSERT_TRUE(half) << error;
    EXPECT_LT(half->frames(), whole->frames());
    // Half the bytes should give roughly half the frames; a quarter is a loose lower bound that
    // still catches a decoder giving up early.
    EXPECT_GT(half->frames(), whole->frames() / 4);
    // A cut Ogg file may decode in part or not at all, but never crashes or reads past its end.
    std::string ogg = readAsset("jzg/kick.ogg");
    ASSERT_FALSE(ogg.empty());
    // The cuts run from a few bytes of the first page to a file lacking only its last byte. The
    // explicit size_t gives the list a single element type.
    for (std::size_t cut : {std::size_t{10}, ogg.size() / 10, ogg.size() / 2, ogg.size() - 1}) {
        auto part = engine::decodeSound(ogg.substr(0, cut), error);
        // A refusal is accepted here, but a sound that is returned must hold at least one frame.
        if (part) {
            EXPECT_GT(part->frames(), 0u);
        }
    }
}

}  // namespace
