// The mixer: pan and gain, pitch, looping, voice stealing, release of samples, the limiter,
// sample-rate conversion, and the packed form of samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/services/sound/mixer.h"

namespace {

using engine::kPcmScale;
using engine::Mixer;
using engine::MixerSettings;
using engine::PcmSample;
using engine::SampleBuffer;
using engine::VoiceRequest;

constexpr double kPi = 3.14159265358979323846;

// Samples as the devices keep them (16-bit); `value` is on the float scale.
std::shared_ptr<PcmSample> constant(float value, std::size_t frames, int channels = 1) {
    auto s = std::make_shared<PcmSample>();
    s->channels = channels;
    s->samples.assign(frames * channels, static_cast<std::int16_t>(std::lrint(value * 32768.0f)));
    return s;
}

// A float sine as the decoder makes it (the rate converter's input), and as a device keeps it.
SampleBuffer sineWave(double hz, double seconds, float amplitude, double phase = 0.0) {
    SampleBuffer s;
    s.channels = 1;
    std::size_t frames = static_cast<std::size_t>(seconds * s.sampleRate);
    s.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s.samples[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / s.sampleRate + phase));
    }
    return s;
}

std::shared_ptr<PcmSample> sine(double hz, double seconds, float amplitude, double phase = 0.0) {
    return std::make_shared<PcmSample>(engine::toPcm(sineWave(hz, seconds, amplitude, phase)));
}

// A mixer that passes one voice through unchanged (no headroom, limiter out of the way).
MixerSettings transparent() {
    MixerSettings s;
    s.headroom = 1.0f;
    s.ceiling = 0.999f;
    return s;
}

std::vector<float> render(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    for (int done = 0; done < frames; done += 256) {
        mixer.render(out.data() + done * 2, std::min(256, frames - done));
    }
    return out;
}

VoiceRequest request(float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f, bool loop = false) {
    VoiceRequest r;
    r.pitch = pitch;
    r.pan = pan;
    r.gain = gain;
    r.loop = loop;
    return r;
}

TEST(SoundMixer, PanAndGainFollowTheConstantPowerLaw) {
    struct Case {
        float pan, gain, left, right;
    } cases[] = {
        {0.0f, 1.0f, 0.25f, 0.25f},                    // centre keeps the recorded level
        {-1.0f, 1.0f, 0.25f * std::sqrt(2.0f), 0.0f},  // hard left carries all the power
        {1.0f, 1.0f, 0.0f, 0.25f * std::sqrt(2.0f)},
        {0.0f, 0.5f, 0.125f, 0.125f},
        {0.5f, 1.0f, 0.25f * std::sqrt(2.0f) * std::cos(3.0f * kPi / 8.0f),
         0.25f * std::sqrt(2.0f) * std::sin(3.0f * kPi / 8.0f)},
        {-7.0f, 1.0f, 0.25f * std::sqrt(2.0f), 0.0f},  // clamped
        {0.0f, -1.0f, 0.0f, 0.0f},                     // a negative gain is silence
    };
    for (const Case& c : cases) {
        Mixer mixer(transparent());
        ASSERT_GT(mixer.start(constant(0.25f, 4096), request(1.0f, c.pan, c.gain)), 0);
        std::vector<float> out = render(mixer, 1024);
        const int probe = 600;  // well past the limiter's look-ahead delay
        EXPECT_NEAR(out[probe * 2], c.left, 1e-5) << "pan " << c.pan << " gain " << c.gain;
        EXPECT_NEAR(out[probe * 2 + 1], c.right, 1e-5) << "pan " << c.pan << " gain " << c.gain;
    }
}

TEST(SoundMixer, OutputLagsByTheLookAheadAndKeepsTheSampleExactly) {
    Mixer mixer(transparent());
    auto s = sine(440.0, 0.05, 0.5f);
    ASSERT_GT(mixer.start(s, request()), 0);
    std::vector<float> out = render(mixer, 4096);
    const int lag = mixer.settings().lookaheadFrames;
    for (int i = 0; i < lag; ++i) ASSERT_EQ(out[i * 2], 0.0f);
    for (std::size_t i = 0; i < s->frames(); ++i) {
        ASSERT_EQ(out[(lag + i) * 2], s->samples[i] * kPcmScale) << i;
        ASSERT_EQ(out[(lag + i) * 2 + 1], s->samples[i] * kPcmScale) << i;
    }
    EXPECT_EQ(out[(lag + s->frames() + 10) * 2], 0.0f);
}

// A voice begun part-way into its sample plays the rest of it exactly; a stopped voice fades out
// within the steal fade and ends, while another plays on.
TEST(SoundMixer, AVoiceBegunPartWayAndAStoppedVoice) {
    Mixer mixer(transparent());
    auto s = sine(440.0, 0.05, 0.5f);
    VoiceRequest from = request();
    from.startSeconds = 0.02;  // 882 frames into the sample
    ASSERT_GT(mixer.start(s, from), 0);
    std::vector<float> out = render(mixer, 4096);
    const int lag = mixer.settings().lookaheadFrames;
    for (std::size_t i = 882; i < s->frames(); ++i)
        ASSERT_EQ(out[(lag + i - 882) * 2], s->samples[i] * kPcmScale) << i;
    EXPECT_EQ(out[(lag + s->frames() - 882 + 10) * 2], 0.0f);

    const int stopped = mixer.start(constant(0.25f, 44100), request());
    const int kept = mixer.start(constant(0.125f, 44100), request());
    render(mixer, 512);
    mixer.stop(stopped);
    mixer.stop(12345);  // no such voice: nothing
    std::vector<float> after = render(mixer, 1024);
    for (int i = 1; i < 1024; ++i) ASSERT_LT(std::fabs(after[i * 2] - after[(i - 1) * 2]), 0.01f) << i;
    const int fade = mixer.settings().stealFadeFrames;
    EXPECT_NEAR(after[(lag + fade + 10) * 2], 0.125f, 1e-5);
    mixer.collect();
    EXPECT_FALSE(mixer.isPlaying(stopped));
    EXPECT_TRUE(mixer.isPlaying(kept));
}

TEST(SoundMixer, AVoiceAfterALongSilenceIsMixedLikeTheFirst) {
    // Loud enough for the limiter to act; a second later it is at rest again, and the silence
    // in between leaves nothing behind in its look-ahead.
    Mixer mixer;
    auto s = sine(440.0, 0.05, 1.0f);
    const int lag = mixer.settings().lookaheadFrames;
    mixer.start(s, request(1.0f, 0.0f, 2.5f));
    std::vector<float> first = render(mixer, 4096);
    float peak = 0.0f;
    for (float v : first) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, mixer.settings().ceiling, 0.01f);
    render(mixer, 44100);
    mixer.start(s, request(1.0f, 0.0f, 2.5f));
    std::vector<float> again = render(mixer, 4096);
    for (std::size_t i = 0; i < s->frames() + lag; ++i) ASSERT_EQ(first[i * 2], again[i * 2]) << i;
}

TEST(SoundMixer, PitchChangesTheLengthByResampling) {
    const std::size_t frames = 2000;
    struct Case {
        float pitch;
        double expected;
    } cases[] = {{1.0f, 2000}, {2.0f, 1000}, {0.5f, 4000}, {1.5f, 1333.3}, {0.0f, 2000} /* invalid: 1 */};
    for (const Case& c : cases) {
        Mixer mixer(transparent());
        ASSERT_GT(mixer.start(constant(0.3f, frames), request(c.pitch)), 0);
        std::vector<float> out = render(mixer, 8192);
        int sounding = 0;
        for (int i = 0; i < 8192; ++i) sounding += out[i * 2] != 0.0f;
        EXPECT_NEAR(sounding, c.expected, 1.5) << "pitch " << c.pitch;
    }
}

TEST(SoundMixer, PitchTwoPlaysAnOctaveUp) {
    Mixer mixer(transparent());
    ASSERT_GT(mixer.start(sine(441.0, 1.0, 0.5f), request(2.0f)), 0);
    std::vector<float> out = render(mixer, 22050);
    int crossings = 0;
    for (int i = 1000; i < 21000; ++i) crossings += (out[(i - 1) * 2] < 0.0f) != (out[i * 2] < 0.0f);
    // 20000 frames of 882 Hz: 400 periods, two crossings each.
    EXPECT_NEAR(crossings, 800, 2);
}

TEST(SoundMixer, LoopingVoiceKeepsPlayingAndOthersEnd) {
    Mixer mixer(transparent());
    int looping = mixer.start(constant(0.125f, 300), request(1.0f, 0.0f, 1.0f, true));
    int once = mixer.start(constant(0.125f, 300), request());
    std::vector<float> out = render(mixer, 5000);
    mixer.collect();
    EXPECT_TRUE(mixer.isPlaying(looping));
    EXPECT_FALSE(mixer.isPlaying(once));
    EXPECT_NEAR(out[4000 * 2], 0.125f, 1e-6);
}

TEST(SoundMixer, ElevenOverlappingVoicesAllSound) {
    // Ten fingers and a backing note never cut each other off.
    Mixer mixer;
    std::vector<int> ids;
    for (int i = 0; i < 11; ++i) ids.push_back(mixer.start(constant(0.01f, 44100), request()));
    render(mixer, 4096);
    mixer.collect();
    for (int id : ids) EXPECT_TRUE(mixer.isPlaying(id));
    EXPECT_GE(mixer.settings().maxVoices, 32);
}

TEST(SoundMixer, AFullMixerFadesOutTheOldestVoice) {
    MixerSettings settings = transparent();
    settings.maxVoices = 4;
    Mixer mixer(settings);
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(mixer.start(constant(0.125f, 44100), request()));
        render(mixer, 256);
    }
    std::vector<float> before = render(mixer, 256);
    EXPECT_NEAR(before[255 * 2], 0.5f, 1e-5);
    // The newest voice goes hard right, so the left channel shows the stolen voice alone.
    int newest = mixer.start(constant(0.125f, 44100), request(1.0f, 1.0f));
    std::vector<float> after = render(mixer, 1024);
    mixer.collect();
    EXPECT_FALSE(mixer.isPlaying(ids[0]));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(mixer.isPlaying(ids[i]));
    EXPECT_TRUE(mixer.isPlaying(newest));
    // The stolen voice fades out instead of stopping dead: no jump bigger than a fade step.
    for (int i = 1; i < 1024; ++i) {
        ASSERT_LT(std::fabs(after[i * 2] - after[(i - 1) * 2]), 0.01f) << i;
    }
    EXPECT_NEAR(after[1000 * 2], 0.375f, 1e-5);
}

TEST(SoundMixer, SamplesAreReleasedOnlyAfterTheirVoicesEnd) {
    Mixer mixer(transparent());
    auto s = constant(0.1f, 1000);
    mixer.start(s, request());
    mixer.start(s, request());
    EXPECT_EQ(s.use_count(), 3);
    render(mixer, 256);
    mixer.collect();
    EXPECT_EQ(s.use_count(), 3);
    render(mixer, 2048);
    mixer.collect();
    EXPECT_EQ(s.use_count(), 1);
    EXPECT_EQ(mixer.voicesInUse(), 0u);
}

TEST(SoundMixer, RefusesEmptyOrOddSamples) {
    Mixer mixer;
    EXPECT_EQ(mixer.start(nullptr, request()), -1);
    EXPECT_EQ(mixer.start(constant(0.1f, 0), request()), -1);
    EXPECT_EQ(mixer.start(constant(0.1f, 100, 3), request()), -1);
}

// Many full-scale voices: the output stays within full scale, is not crushed, and no run of
// samples sits flat at the top the way a hard clipper leaves it.
TEST(SoundMixer, LimiterKeepsDozensOfFullScaleVoicesUnclipped) {
    struct Case {
        const char* name;
        int voices;
        bool sameStart;
    } cases[] = {{"48 voices started together", 48, true},
                 {"48 voices, scattered", 48, false},
                 {"two voices", 2, true}};
    for (const Case& c : cases) {
        Mixer mixer;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
        std::vector<float> out;
        for (int v = 0; v < c.voices; ++v) {
            double hz = c.sameStart ? 220.0 : 110.0 * std::pow(2.0, (v % 36) / 12.0);
            mixer.start(sine(hz, 1.5, 1.0f, c.sameStart ? 0.0 : phase(random)), request());
            if (!c.sameStart) {
                std::vector<float> part = render(mixer, 256);
                out.insert(out.end(), part.begin(), part.end());
            }
        }
        std::vector<float> rest = render(mixer, 44100);
        out.insert(out.end(), rest.begin(), rest.end());
        float peak = 0.0f;
        int longestFlat = 0, flat = 0;
        for (std::size_t i = 2; i < out.size(); i += 2) {
            peak = std::max(peak, std::fabs(out[i]));
            bool same = std::fabs(out[i]) > 0.5f && out[i] == out[i - 2];
            flat = same ? flat + 1 : 0;
            longestFlat = std::max(longestFlat, flat);
        }
        EXPECT_LE(peak, 1.0f) << c.name;
        EXPECT_LE(peak, mixer.settings().ceiling) << c.name;
        EXPECT_GT(peak, 0.5f) << c.name;
        EXPECT_LT(longestFlat, 2) << c.name;
    }
}

TEST(SoundMixer, OutputStaysFiniteWhateverTheVoicesHold) {
    const float kMax = std::numeric_limits<float>::max();
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    // Stored as the devices keep them: whatever the floats, 16-bit values at most full scale.
    auto samples = [](std::vector<float> values, int channels) {
        SampleBuffer s;
        s.channels = channels;
        for (int i = 0; i < 2000; ++i) s.samples.insert(s.samples.end(), values.begin(), values.end());
        return std::make_shared<PcmSample>(engine::toPcm(s));
    };
    struct Case {
        const char* name;
        std::shared_ptr<PcmSample> sample;
        float gain;
        int voices;
    } cases[] = {
        {"largest floats, alternating sign", samples({kMax, -kMax}, 1), 1.0f, 1},
        {"largest floats, 64 voices", samples({kMax}, 1), 1.0f, 64},
        {"a huge gain", samples({0.5f, -0.5f}, 1), 1e30f, 8},
        {"infinities", samples({kInf, -kInf}, 2), 1.0f, 3},
        {"NaN", samples({kNan}, 1), 1.0f, 2},
        {"NaN beside a normal sample", samples({kNan, 0.5f, kInf, -0.25f}, 2), 1.0f, 5},
    };
    for (const Case& c : cases) {
        Mixer mixer;
        for (int v = 0; v < c.voices; ++v) ASSERT_GT(mixer.start(c.sample, request(1.0f, 0.0f, c.gain)), 0);
        std::vector<float> out = render(mixer, 4096);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i])) << c.name << " at " << i;
            ASSERT_LE(std::fabs(out[i]), mixer.settings().ceiling) << c.name << " at " << i;
        }
        // Once those voices have ended, an ordinary note sounds again at its own level.
        mixer.start(sine(440.0, 0.5, 0.8f), request());
        std::vector<float> after = render(mixer, 22050);
        float peak = 0.0f;
        for (std::size_t i = 11025 * 2; i < after.size(); ++i) peak = std::max(peak, std::fabs(after[i]));
        EXPECT_NEAR(peak, 0.4f, 0.01f) << c.name;
    }
}

TEST(SoundMixer, LimiterLeavesQuietMixesAlone) {
    Mixer mixer;  // default headroom 0.5
    auto s = sine(440.0, 0.2, 0.8f);
    mixer.start(s, request());
    std::vector<float> out = render(mixer, 10000);
    const int lag = mixer.settings().lookaheadFrames;
    for (std::size_t i = 0; i < s->frames(); ++i) {
        ASSERT_NEAR(out[(lag + i) * 2], s->samples[i] * kPcmScale * 0.5f, 1e-6) << i;
    }
}

TEST(SoundMixer, SamplesAreKeptAsRoundedSixteenBitValues) {
    SampleBuffer s;
    s.channels = 2;
    s.samples = {0.0f,
                 0.5f,
                 -1.0f,
                 1.0f,
                 1.5f,
                 -3.0f,
                 1.0f / 65536.0f,
                 3.0f / 65536.0f,
                 -1.6f / 32768.0f,
                 std::nanf(""),
                 12345.0f / 32768.0f,
                 -32767.0f / 32768.0f};
    PcmSample pcm = engine::toPcm(s);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.sampleRate, s.sampleRate);
    // Full scale is 32768 but the top value 32767; out of range is kept at the ends, NaN is 0;
    // a value read from a 16-bit file comes back as it was.
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{0, 16384, -32768, 32767, 32767, -32768, 0, 2, -2, 0,
                                                      12345, -32767}));
}

// Packing keeps every value, whatever the length (blocks of 256 frames, a short last one), the
// channels or the content (full-scale noise needs the widest differences), and a smooth tone
// shrinks to under half.
TEST(SoundMixer, PackedSamplesKeepEveryValue) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int channels : {1, 2}) {
        for (std::size_t frames : {1, 2, 3, 255, 256, 257, 1000}) {
            for (const char* content : {"silence", "noise", "extremes", "tone"}) {
                PcmSample s;
                s.channels = channels;
                for (std::size_t i = 0; i < frames * channels; ++i) {
                    std::string kind = content;
                    int v = kind == "noise"      ? any(random)
                            : kind == "extremes" ? (i / channels % 2 ? 32767 : -32768)
                            : kind == "tone"
                                ? int(std::lrint(20000.0 * std::sin(i / channels * 0.05 + channels)))
                                : 0;
                    s.samples.push_back(static_cast<std::int16_t>(v));
                }
                const std::vector<std::int16_t> plain = s.samples;
                s.pack();
                ASSERT_TRUE(s.isPacked());
                EXPECT_TRUE(s.samples.empty());
                EXPECT_EQ(s.frames(), frames);
                ASSERT_EQ(s.values(), plain)
                    << channels << " channels, " << frames << " frames of " << content;
                if (std::string(content) == "tone" && frames == 1000) {
                    EXPECT_LT(s.bytes(), plain.size() * sizeof(std::int16_t) / 2) << channels;
                }
            }
        }
    }
}

// The mixer reads a packed sample block by block and hears exactly what the plain one gives,
// across block ends, at an odd pitch, looping, in stereo.
TEST(SoundMixer, APackedSampleSoundsExactlyAsThePlainOne) {
    auto plain = sine(440.0, 0.1, 0.7f);
    plain->channels = 2;  // the sine's values as interleaved stereo: left and right differ
    auto packed = std::make_shared<PcmSample>(*plain);
    packed->pack();
    for (bool loop : {false, true}) {
        std::vector<float> heard[2];
        for (int which = 0; which < 2; ++which) {
            Mixer mixer(transparent());
            VoiceRequest request;
            request.pitch = 0.77f;
            request.loop = loop;
            mixer.start(which ? packed : plain, request);
            heard[which] = render(mixer, 6000);
        }
        EXPECT_EQ(heard[0], heard[1]) << (loop ? "looping" : "once");
    }
}

// A stop with a fade of its own length (a damper's) goes down over exactly that many frames; the
// master gain scales the whole mix, and 1 leaves it exactly as it was.
TEST(SoundMixer, AStopFadesOverItsOwnLengthAndTheMasterGainScalesTheMix) {
    Mixer mixer(transparent());
    const int lag = mixer.settings().lookaheadFrames;
    int voice = mixer.start(constant(0.5f, 44100), {});
    std::vector<float> before = render(mixer, 1000);
    EXPECT_FLOAT_EQ(before[(lag + 10) * 2], 0.5f);
    mixer.stop(voice, 4410);
    std::vector<float> fading = render(mixer, 6000);
    EXPECT_NEAR(fading[(lag + 2205) * 2], 0.25f, 0.01f);  // half-way down
    EXPECT_GT(fading[(lag + 4000) * 2], 0.0f);
    EXPECT_EQ(fading[(lag + 4420) * 2], 0.0f);
    mixer.collect();
    EXPECT_FALSE(mixer.isPlaying(voice));

    mixer.setMasterGain(0.25f);
    EXPECT_FLOAT_EQ(mixer.masterGain(), 0.25f);
    mixer.start(constant(0.5f, 44100), {});
    std::vector<float> quieter = render(mixer, 1000);
    EXPECT_FLOAT_EQ(quieter[(lag + 10) * 2], 0.125f);
    mixer.setMasterGain(std::nanf(""));
    EXPECT_EQ(mixer.masterGain(), 0.0f);
}

TEST(SoundMixer, RateConversionKeepsPitchLevelAndLength) {
    SampleBuffer s = sineWave(1000.0, 0.5, 0.5f);
    SampleBuffer converted = engine::convertSampleRate(s, 48000);
    EXPECT_EQ(converted.sampleRate, 48000);
    EXPECT_EQ(converted.frames(), 24000u);
    int crossings = 0;
    float peak = 0.0f;
    for (std::size_t i = 2001; i < 22000; ++i) {
        crossings += (converted.samples[i - 1] < 0.0f) != (converted.samples[i] < 0.0f);
        peak = std::max(peak, std::fabs(converted.samples[i]));
    }
    EXPECT_NEAR(crossings, 2.0 * 1000.0 * 19999.0 / 48000.0, 2.0);
    EXPECT_NEAR(peak, 0.5f, 0.005f);
    // Same rate: an exact copy.
    EXPECT_EQ(engine::convertSampleRate(s, 44100).samples, s.samples);
}

TEST(SoundMixer, DownsamplingFiltersWhatTheNewRateCannotHold) {
    // 20 kHz cannot exist at 22.05 kHz: it must be filtered away, not folded down to 2.05 kHz.
    SampleBuffer converted = engine::convertSampleRate(sineWave(20000.0, 0.2, 0.5f), 22050);
    float peak = 0.0f;
    for (std::size_t i = 500; i + 500 < converted.frames(); ++i)
        peak = std::max(peak, std::fabs(converted.samples[i]));
    EXPECT_LT(peak, 0.01f);
}

}  // namespace
