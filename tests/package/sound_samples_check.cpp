// The 98 sound samples of the package, decoded by the game's own decoder: every one decodes and
// sounds, ends without a click, the piano notes are in equal temperament (A4 = 440 Hz), evenly
// loud in stereo and summed to mono, and ring (the bass longest), the count-in ticks on the beat,
// the cymbals ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_sound.h"
#include "engine/services/sound/sound_decoder.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    std::string name;
    int midi;
};

// c1 (MIDI 24) ... c8 (MIDI 108), in keyboard order.
std::vector<Note> pianoNotes() {
    static const char* names[] = {"c", "cm", "d", "dm", "e", "f", "fm", "g", "gm", "a", "am", "b"};
    std::vector<Note> notes;
    for (int midi = 24; midi <= 108; ++midi) {
        std::string n = names[midi % 12];
        notes.push_back({n.substr(0, 1) + std::to_string(midi / 12 - 1) + n.substr(1), midi});
    }
    return notes;
}

const std::vector<std::string> kDrums = {"closehh", "crash1", "crash2", "floor", "kick", "openhh", "ride",
                                         "snare",   "splash", "tom1",   "tom2",  "tom3", "bell"};

std::string readPackageFile(const std::string& path) {
    std::ifstream in(std::string(PIANO_ASSETS_DIR) + "/" + path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::shared_ptr<engine::SampleBuffer> load(const std::string& path) {
    std::string error;
    auto sample = engine::decodeSound(readPackageFile(path), kRate, error);
    EXPECT_TRUE(sample) << path << ": " << error;
    return sample;
}

// Stereo (or mono) frames as one vector per channel, in double.
std::vector<std::vector<double>> channels(const engine::SampleBuffer& s) {
    std::vector<std::vector<double>> out(static_cast<std::size_t>(s.channels));
    for (std::size_t i = 0; i < s.frames(); ++i) {
        for (int c = 0; c < s.channels; ++c) out[c].push_back(s.samples[i * s.channels + c]);
    }
    return out;
}

double peakOf(const engine::SampleBuffer& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double peak = 0.0;
    to = std::min(to, s.frames());
    for (std::size_t i = from * s.channels; i < to * s.channels; ++i)
        peak = std::max(peak, std::fabs(double(s.samples[i])));
    return peak;
}

// Mean power of both channels per frame.
std::vector<double> framePower(const engine::SampleBuffer& s) {
    std::vector<double> power(s.frames());
    for (std::size_t i = 0; i < s.frames(); ++i) {
        double sum = 0.0;
        for (int c = 0; c < s.channels; ++c)
            sum += double(s.samples[i * s.channels + c]) * s.samples[i * s.channels + c];
        power[i] = sum / s.channels;
    }
    return power;
}

double db(double power) {
    return 10.0 * std::log10(std::max(power, 1e-20));
}

// Loudest 50 ms (10 ms steps) of the first 0.5 s, in dB of power.
double shortTermLoudness(const std::vector<double>& power) {
    const std::size_t window = kRate / 20, hop = kRate / 100,
                      span = std::min<std::size_t>(power.size(), kRate / 2);
    double best = 0.0;
    for (std::size_t i = 0; i + window <= span; i += hop) {
        double sum = 0.0;
        for (std::size_t j = i; j < i + window; ++j) sum += power[j];
        best = std::max(best, sum / window);
    }
    return db(best);
}

double rmsLoudness(const std::vector<double>& power, double seconds) {
    std::size_t n = std::min<std::size_t>(power.size(), static_cast<std::size_t>(seconds * kRate));
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += power[i];
    return db(sum / n);
}

// --- pitch: the harmonic series' fundamental -------------------------------------------------

class PartialFinder {
public:
    PartialFinder(const engine::SampleBuffer& s) : data_(channels(s)) {
        // From 20 ms after the attack to where the level has fallen 40 dB, kept within 0.15 ... 1.2 s.
        std::vector<double> power = framePower(s);
        const std::size_t hop = kRate / 100;
        std::vector<double> levels;
        for (std::size_t i = 0; i + hop < power.size(); i += hop) {
            double sum = 0.0;
            for (std::size_t j = i; j < i + hop; ++j) sum += power[j];
            levels.push_back(sum / hop);
        }
        std::size_t loudest = std::max_element(levels.begin(), levels.end()) - levels.begin();
        std::size_t end = power.size();
        for (std::size_t i = loudest; i < levels.size(); ++i) {
            if (levels[i] < levels[loudest] * 1e-4) {
                end = i * hop;
                break;
            }
        }
        start_ = kRate / 50;
        end = std::max(end, start_ + static_cast<std::size_t>(0.15 * kRate));
        end = std::min({end, start_ + static_cast<std::size_t>(1.2 * kRate), power.size()});
        length_ = end - start_;
        window_.resize(length_);
        for (std::size_t i = 0; i < length_; ++i)
            window_[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (length_ - 1));
    }

    // Power of the windowed spectrum at `hz`, summed over the channels.
    double power(double hz) const {
        const double step = -2.0 * kPi * hz / kRate;
        const double cosStep = std::cos(step), sinStep = std::sin(step);
        double total = 0.0;
        for (const std::vector<double>& x : data_) {
            double re = 0.0, im = 0.0, pr = 1.0, pi = 0.0;
            for (std::size_t i = 0; i < length_; ++i) {
                double v = x[start_ + i] * window_[i];
                re += v * pr;
                im += v * pi;
                double nr = pr * cosStep - pi * sinStep;
                pi = pr * sinStep + pi * cosStep;
                pr = nr;
            }
            total += re * re + im * im;
        }
        return total;
    }

    // The strongest peak within +-60 cents of `centre`: frequency and power.
    std::pair<double, double> peakNear(double centre) const {
        const double lo = centre * std::pow(2.0, -60.0 / 1200.0), hi = centre * std::pow(2.0, 60.0 / 1200.0);
        const double step = double(kRate) / length_;  // one bin: the main lobe is four bins wide
        double best = lo, bestPower = -1.0;
        for (double f = lo; f <= hi + step; f += step) {
            double p = power(f);
            if (p > bestPower) best = f, bestPower = p;
        }
        double a = best - step, b = best + step;
        const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
        double c = b - golden * (b - a), d = a + golden * (b - a);
        double pc = power(c), pd = power(d);
        for (int i = 0; i < 24; ++i) {
            if (pc > pd) {
                b = d, d = c, pd = pc;
                c = b - golden * (b - a);
                pc = power(c);
            } else {
                a = c, c = d, pc = pd;
                d = a + golden * (b - a);
                pd = power(d);
            }
        }
        double f = (a + b) / 2.0;
        return {f, power(f)};
    }

private:
    std::vector<std::vector<double>> data_;
    std::vector<double> window_;
    std::size_t start_ = 0, length_ = 0;
};

// Cents from equal temperament: f_k / k of partials 1-4, weighted by power, over the partials
// within 20 dB of the strongest (the lowest notes have almost no fundamental of their own).
double centsFromEqualTemperament(const engine::SampleBuffer& s, int midi) {
    const double target = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    PartialFinder finder(s);
    std::vector<std::pair<double, double>> partials;
    for (int k = 1; k <= 4 && k * target <= 10000.0; ++k) {
        auto [f, p] = finder.peakNear(k * target);
        partials.push_back({f / k, p});
    }
    double strongest = 0.0;
    for (auto& [f, p] : partials) strongest = std::max(strongest, p);
    double sum = 0.0, weight = 0.0;
    for (auto& [f, p] : partials) {
        if (p < strongest * 0.01) continue;
        sum += f * p;
        weight += p;
    }
    return 1200.0 * std::log2(sum / weight / target);
}

// --- the checks --------------------------------------------------------------------------------

TEST(SoundSamples, EveryFileDecodesSoundsAndEndsQuietly) {
    struct Expect {
        std::string path;
        double minSeconds, maxSeconds;
    };
    std::vector<Expect> files;
    for (const Note& n : pianoNotes()) files.push_back({"1111/" + n.name + ".mp3", 1.0, 6.05});
    files.push_back({"1111/go.mp3", 3.9, 4.1});
    for (const std::string& d : kDrums) files.push_back({"jzg/" + d + ".ogg", 0.2, 4.05});
    ASSERT_EQ(files.size(), 99u);  // the 98 the game preloads, and the count-in
    for (const Expect& e : files) {
        auto s = load(e.path);
        if (!s) continue;
        double seconds = double(s->frames()) / s->sampleRate;
        EXPECT_GE(seconds, e.minSeconds) << e.path;
        EXPECT_LE(seconds, e.maxSeconds) << e.path;
        double peak = peakOf(*s);
        EXPECT_GT(peak, 0.1) << e.path << " is (nearly) silent";
        EXPECT_LE(peak, 1.0) << e.path << " clips";
        // The tail is faded out: the last 5 ms are far below the peak and the last value is close
        // to zero, so the end does not click.
        EXPECT_LT(peakOf(*s, s->frames() - kRate / 200), peak * 0.01) << e.path;
        EXPECT_LT(peakOf(*s, s->frames() - 1), peak * 0.001) << e.path;
        // The sound starts at once: a note is late by no more than 5 ms.
        std::size_t first = 0;
        while (first < s->frames() && peakOf(*s, first, first + 1) < peak * 0.01) ++first;
        EXPECT_LT(first, std::size_t(kRate / 200)) << e.path;
    }
}

TEST(SoundSamples, PianoNotesAreInEqualTemperament) {
    double worst = 0.0;
    std::string worstName;
    for (const Note& n : pianoNotes()) {
        auto s = load("1111/" + n.name + ".mp3");
        if (!s) continue;
        double cents = centsFromEqualTemperament(*s, n.midi);
        EXPECT_LE(std::fabs(cents), 5.0) << n.name;
        if (std::fabs(cents) > std::fabs(worst)) worst = cents, worstName = n.name;
    }
    std::printf("farthest from equal temperament: %s, %+.2f cents\n", worstName.c_str(), worst);
}

TEST(SoundSamples, PianoNotesAreEvenlyLoud) {
    std::vector<double> shortTerm, firstHalfSecond;
    std::vector<std::string> names;
    for (const Note& n : pianoNotes()) {
        auto s = load("1111/" + n.name + ".mp3");
        if (!s) return;
        std::vector<double> power = framePower(*s);
        shortTerm.push_back(shortTermLoudness(power));
        firstHalfSecond.push_back(rmsLoudness(power, 0.5));
        names.push_back(n.name);
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
        EXPECT_LE(std::fabs(shortTerm[i] - shortTerm[i - 1]), 2.0) << names[i - 1] << " -> " << names[i];
        EXPECT_LE(std::fabs(firstHalfSecond[i] - firstHalfSecond[i - 1]), 3.0)
            << names[i - 1] << " -> " << names[i];
    }
    auto [quietest, loudest] = std::minmax_element(shortTerm.begin(), shortTerm.end());
    std::printf("short-term loudness %.2f ... %.2f dB\n", *quietest, *loudest);
    EXPECT_LE(*loudest - *quietest, 4.0) << "quietest " << names[quietest - shortTerm.begin()] << ", loudest "
                                         << names[loudest - shortTerm.begin()];
}

// A phone speaker or a mono loudspeaker sums left and right: no note may lose loudness to
// cancellation between its channels, so neighbours stay within 1 dB of each other summed to mono.
TEST(SoundSamples, PianoNotesAreEvenlyLoudSummedToMono) {
    std::vector<double> loudness;
    std::vector<std::string> names;
    for (const Note& n : pianoNotes()) {
        auto s = load("1111/" + n.name + ".mp3");
        if (!s) return;
        std::vector<double> power(s->frames());
        for (std::size_t i = 0; i < s->frames(); ++i) {
            double sum = 0.0;
            for (int c = 0; c < s->channels; ++c) sum += s->samples[i * s->channels + c];
            power[i] = (sum / s->channels) * (sum / s->channels);
        }
        loudness.push_back(shortTermLoudness(power));
        names.push_back(n.name);
    }
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(std::fabs(loudness[i] - loudness[i - 1]), 1.0) << names[i - 1] << " -> " << names[i];
}

// The notes ring as the piano does, the bass longest: the whole notes of a slow song (3.6 s) hold
// over most of the keyboard, and the top octave dies within a second or two.
TEST(SoundSamples, PianoNotesRingTheBassLongest) {
    std::vector<double> seconds;
    for (const Note& n : pianoNotes()) {
        auto s = load("1111/" + n.name + ".mp3");
        if (!s) return;
        seconds.push_back(double(s->frames()) / kRate);
        // Below C6 a note still sounds 3.6 s in, less than 60 dB down.
        if (n.midi < 84) {
            EXPECT_GT(peakOf(*s, std::size_t(3.6 * kRate), std::size_t(3.7 * kRate)), peakOf(*s) * 0.001)
                << n.name;
        }
    }
    for (std::size_t octave = 1; octave < 7; ++octave) {
        double lower = 0.0, upper = 0.0;
        for (std::size_t i = 0; i < 12; ++i)
            lower += seconds[(octave - 1) * 12 + i], upper += seconds[octave * 12 + i];
        EXPECT_GE(lower, upper) << "octave " << octave << " rings shorter than the one above it";
    }
}

// A whole note of a slow song, played as the game plays it (the headless device's mixer, pan 0,
// gain 1): still clearly sounding 3 s after the key went down.
TEST(SoundSamples, ALongNoteThroughTheMixerStillSoundsAfterThreeSeconds) {
    const std::string wav = ::testing::TempDir() + "long_note.wav";
    engine::HeadlessSoundDevice device(wav);
    std::string error;
    auto sample = device.decode(readPackageFile("1111/a3.mp3"), error);
    ASSERT_TRUE(sample) << error;
    ASSERT_GT(device.start(sample, {}), 0);
    for (int frame = 0; frame < 200; ++frame) device.advance(1.0 / 60.0);  // 3.33 s
    const std::vector<std::int16_t>& mix = device.recording();
    auto peakBetween = [&](double from, double to) {
        int peak = 0;
        for (std::size_t i = std::size_t(from * kRate) * 2; i < std::size_t(to * kRate) * 2 && i < mix.size();
             ++i)
            peak = std::max(peak, std::abs(int(mix[i])));
        return peak;
    };
    int attack = peakBetween(0.0, 0.5), late = peakBetween(3.0, 3.3);
    EXPECT_GT(attack, 3000);
    // Less than 40 dB below the attack.
    EXPECT_GT(late, attack / 100) << "attack " << attack << ", at 3 s " << late;
}

TEST(SoundSamples, CountInTicksFourBeatsFromTheStartWithTheFirstAccented) {
    auto s = load("1111/go.mp3");
    ASSERT_TRUE(s);
    std::vector<double> beatPeaks;
    for (int beat = 0; beat < 4; ++beat) {
        std::size_t at = static_cast<std::size_t>(beat * kRate);
        double tick = peakOf(*s, at, at + kRate / 20);                 // the first 50 ms of the beat
        double before = peakOf(*s, at - (beat ? kRate / 20 : 0), at);  // the 50 ms before it
        EXPECT_GT(tick, 0.1) << "beat " << beat;
        EXPECT_LT(before, tick * 0.1) << "beat " << beat;
        beatPeaks.push_back(tick);
    }
    for (int beat = 1; beat < 4; ++beat) EXPECT_GT(beatPeaks[0], beatPeaks[beat]) << "beat " << beat;
}

TEST(SoundSamples, CymbalsRing) {
    for (const char* name : {"crash1", "crash2", "splash", "ride", "bell"}) {
        auto s = load(std::string("jzg/") + name + ".ogg");
        if (!s) continue;
        EXPECT_GE(double(s->frames()) / kRate, 2.5) << name;
        // Still sounding a second in: less than 40 dB down.
        EXPECT_GT(peakOf(*s, kRate, kRate + kRate / 10), peakOf(*s) * 0.01) << name;
    }
}

}  // namespace
