// Voice mixing, the look-ahead limiter and sample-rate conversion (see mixer.h).
#include "engine/services/sound/mixer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>

namespace engine {

namespace {
constexpr int kBlockFrames = 512;  // render() mixes in blocks of at most this many frames
constexpr int kSpareVoices = 16;   // room for stolen voices while they fade out
constexpr double kPi = 3.14159265358979323846;

// A sum of voices can hold anything a sample buffer or a gain does: huge values overflow to
// infinity and opposite infinities make NaN. Infinity counts as the loudest finite value (the
// limiter turns it down like any peak) and NaN as silence, so the output is always finite.
float finiteOrSilent(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}
}  // namespace

void panGains(float pan, float gain, float& left, float& right) {
    if (!std::isfinite(pan)) pan = 0.0f;
    if (!std::isfinite(gain) || gain < 0.0f) gain = 0.0f;
    pan = std::clamp(pan, -1.0f, 1.0f);
    double angle = (pan + 1.0) * kPi / 4.0;
    left = static_cast<float>(gain * std::sqrt(2.0) * std::cos(angle));
    right = static_cast<float>(gain * std::sqrt(2.0) * std::sin(angle));
    if (pan == 0.0f) left = right = gain;  // exact unity at the centre, free of rounding
}

Mixer::Mixer(MixerSettings settings)
    : settings_(settings),
      starts_(256),
      ended_(static_cast<std::size_t>(settings.maxVoices + kSpareVoices) + 256) {
    settings_.sampleRate = std::max(settings_.sampleRate, 1000);
    settings_.maxVoices = std::max(settings_.maxVoices, 1);
    settings_.lookaheadFrames = std::max(settings_.lookaheadFrames, 1);
    settings_.stealFadeFrames = std::max(settings_.stealFadeFrames, 1);
    voices_.resize(static_cast<std::size_t>(settings_.maxVoices + kSpareVoices));
    mix_.resize(kBlockFrames * 2);
    const std::size_t look = static_cast<std::size_t>(settings_.lookaheadFrames);
    delay_.assign(look * 2, 0.0f);
    required_.assign(look + 1, 1.0f);
    smooth_.assign(look, 1.0f);
    smoothSum_ = static_cast<double>(look);
    double releaseFrames = std::max(1.0, settings_.releaseSeconds * settings_.sampleRate);
    releaseCoefficient_ = static_cast<float>(1.0 - std::exp(-1.0 / releaseFrames));
}

int Mixer::start(std::shared_ptr<const PcmSample> sample, const VoiceRequest& request) {
    collect();
    if (!sample || sample->frames() == 0 || (sample->channels != 1 && sample->channels != 2)) return -1;
    Command command;
    command.id = nextId_;
    command.sample = sample.get();
    float pitch = std::isfinite(request.pitch) && request.pitch > 0.0f ? request.pitch : 1.0f;
    pitch = std::clamp(pitch, 1.0f / 16.0f, 16.0f);
    command.step = static_cast<double>(pitch) * sample->sampleRate / settings_.sampleRate;
    panGains(request.pan, request.gain, command.gainLeft, command.gainRight);
    command.loop = request.loop;
    if (std::isfinite(request.startSeconds) && request.startSeconds > 0.0)
        command.position = request.startSeconds * sample->sampleRate;
    // Retain before the audio thread can see the raw pointer.
    retained_[command.id] = std::move(sample);
    if (!starts_.push(command)) {
        retained_.erase(command.id);
        return -1;
    }
    nextId_ = nextId_ == INT_MAX ? 1 : nextId_ + 1;
    return command.id;
}

void Mixer::stop(int voiceId, int fadeFrames) {
    if (!isPlaying(voiceId)) return;
    Command command;
    command.id = voiceId;
    command.stop = true;
    command.fadeFrames = fadeFrames > 0 ? fadeFrames : settings_.stealFadeFrames;
    starts_.push(command);
}

void Mixer::setMasterGain(float gain) {
    masterGain_.store(std::isfinite(gain) && gain > 0.0f ? gain : 0.0f, std::memory_order_relaxed);
}

void Mixer::fadeOut(int voiceId, int fadeFrames) {
    for (Voice& v : voices_) {
        if (v.active && v.id == voiceId && v.fadeLeft < 0) v.fadeLeft = v.fadeFrames = fadeFrames;
    }
}

void Mixer::collect() {
    int id = 0;
    while (ended_.pop(id)) retained_.erase(id);
}

void Mixer::finish(Voice& voice) {
    voice.active = false;
    voice.sample = nullptr;
    // The queue holds every voice that can be alive at once, so this push cannot fail.
    ended_.push(voice.id);
}

void Mixer::beginVoice(const Command& command) {
    int sounding = 0;
    Voice* oldest = nullptr;
    Voice* oldestFading = nullptr;
    Voice* free = nullptr;
    for (Voice& v : voices_) {
        if (!v.active) {
            if (!free) free = &v;
            continue;
        }
        if (v.fadeLeft < 0) {
            ++sounding;
            if (!oldest || v.order < oldest->order) oldest = &v;
        } else if (!oldestFading || v.order < oldestFading->order) {
            oldestFading = &v;
        }
    }
    if (sounding >= settings_.maxVoices && oldest)
        oldest->fadeLeft = oldest->fadeFrames = settings_.stealFadeFrames;
    if (!free) {
        // Every slot is busy, fading ones included: cut the oldest fading voice now.
        Voice* victim = oldestFading ? oldestFading : oldest;
        finish(*victim);
        free = victim;
    }
    Voice& v = *free;
    v.sample = command.sample;
    v.id = command.id;
    v.order = nextOrder_++;
    v.position = command.position;
    v.step = command.step;
    v.gainLeft = command.gainLeft;
    v.gainRight = command.gainRight;
    v.loop = command.loop;
    v.active = true;
    v.fadeLeft = -1;
    v.block = SIZE_MAX;
    voicesBegun_.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::mixVoice(Voice& voice, float* mix, int frames) {
    const PcmSample& s = *voice.sample;
    const std::size_t length = s.frames();
    const bool stereo = s.channels == 2;
    const std::size_t blockFrames = PcmSample::kBlockFrames;
    const float fadeTotal = static_cast<float>(voice.fadeFrames);
    for (int i = 0; i < frames; ++i) {
        std::size_t index = static_cast<std::size_t>(voice.position);
        if (index >= length) {
            if (!voice.loop) {
                finish(voice);
                return;
            }
            voice.position = std::fmod(voice.position, static_cast<double>(length));
            index = static_cast<std::size_t>(voice.position);
        }
        float frac = static_cast<float>(voice.position - static_cast<double>(index));
        if (index / blockFrames != voice.block) {
            voice.block = index / blockFrames;
            s.readBlock(voice.block, voice.frames.data());
        }
        // The frame after this one: in the block (or the next block's first, kept after it).
        const std::int16_t* at = voice.frames.data() + (index % blockFrames) * (stereo ? 2 : 1);
        const std::int16_t* after = at + (stereo ? 2 : 1);
        std::int16_t wrapped[2] = {0, 0};
        if (index + 1 >= length) {
            // The last frame: towards silence, or towards the first frame when the voice loops.
            if (voice.loop) {
                std::array<std::int16_t, (PcmSample::kBlockFrames + 1) * 2> start;
                s.readBlock(0, start.data());
                wrapped[0] = start[0];
                wrapped[1] = stereo ? start[1] : 0;
            }
            after = wrapped;
        }
        float left, right;
        if (stereo) {
            float l0 = at[0] * kPcmScale, r0 = at[1] * kPcmScale;
            float l1 = after[0] * kPcmScale, r1 = after[1] * kPcmScale;
            left = l0 + (l1 - l0) * frac;
            right = r0 + (r1 - r0) * frac;
        } else {
            float m0 = at[0] * kPcmScale;
            float m1 = after[0] * kPcmScale;
            left = right = m0 + (m1 - m0) * frac;
        }
        float fade = 1.0f;
        if (voice.fadeLeft >= 0) {
            if (voice.fadeLeft == 0) {
                finish(voice);
                return;
            }
            fade = static_cast<float>(voice.fadeLeft) / fadeTotal;
            --voice.fadeLeft;
        }
        mix[i * 2] += left * voice.gainLeft * fade;
        mix[i * 2 + 1] += right * voice.gainRight * fade;
        voice.position += voice.step;
    }
}

// Look-ahead limiter: every frame's required gain (ceiling / peak) is held for lookahead + 1
// frames, released slowly, and averaged over lookahead frames; the audio is delayed by the same
// lookahead. The average of values each at or below the frame's required gain is itself at or
// below it, so no output sample passes the ceiling, and the gain moves smoothly, so peaks are
// turned down rather than flattened.
void Mixer::limit(const float* mix, float* out, int frames) {
    const std::size_t look = smooth_.size();
    const std::size_t held = required_.size();
    const float ceiling = settings_.ceiling;
    const float master = masterGain_.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        float left = finiteOrSilent(mix[i * 2] * settings_.headroom * master);
        float right = finiteOrSilent(mix[i * 2 + 1] * settings_.headroom * master);
        float peak = std::max(std::fabs(left), std::fabs(right));
        float required = peak > ceiling ? ceiling / peak : 1.0f;
        std::size_t slot = limiterPos_ % held;
        required_[slot] = required;
        if (required < 1.0f) {
            framesSinceReduction_ = 0;
        } else if (framesSinceReduction_ < INT_MAX) {
            ++framesSinceReduction_;
        }
        float hold = 1.0f;
        if (framesSinceReduction_ < static_cast<int>(held)) {
            hold = *std::min_element(required_.begin(), required_.end());
        }
        envelope_ = hold < envelope_ ? hold : envelope_ + (hold - envelope_) * releaseCoefficient_;
        std::size_t smoothSlot = limiterPos_ % look;
        smoothSum_ += envelope_ - smooth_[smoothSlot];
        smooth_[smoothSlot] = envelope_;
        float gain = static_cast<float>(std::min(1.0, smoothSum_ / static_cast<double>(look)));

        std::size_t delaySlot = (limiterPos_ % look) * 2;
        float delayedLeft = delay_[delaySlot];
        float delayedRight = delay_[delaySlot + 1];
        delay_[delaySlot] = left;
        delay_[delaySlot + 1] = right;
        // Rounding in the running sum could leave a hair above the ceiling: clamp that hair.
        out[i * 2] = std::clamp(delayedLeft * gain, -ceiling, ceiling);
        out[i * 2 + 1] = std::clamp(delayedRight * gain, -ceiling, ceiling);
        ++limiterPos_;
    }
    // Keep the running sum exact over long runs.
    if (limiterPos_ % (look * 4096) < static_cast<std::size_t>(frames)) {
        double sum = 0.0;
        for (float v : smooth_) sum += v;
        smoothSum_ = sum;
    }
}

void Mixer::render(float* out, int frames) {
    while (frames > 0) {
        int block = std::min(frames, kBlockFrames);
        Command command;
        while (starts_.pop(command)) {
            if (command.stop)
                fadeOut(command.id, command.fadeFrames);
            else
                beginVoice(command);
        }
        bool sounding = false;
        for (const Voice& v : voices_) sounding = sounding || v.active;
        if (!sounding && quietFrames_ >= smooth_.size()) {
            // Nothing plays and the look-ahead has drained: the output is silence. The limiter is
            // put at rest, as it would be after a long silence, so it costs nothing until a voice starts.
            std::fill(out, out + block * 2, 0.0f);
            if (!limiterAtRest_) {
                std::fill(delay_.begin(), delay_.end(), 0.0f);
                std::fill(required_.begin(), required_.end(), 1.0f);
                std::fill(smooth_.begin(), smooth_.end(), 1.0f);
                smoothSum_ = static_cast<double>(smooth_.size());
                envelope_ = 1.0f;
                framesSinceReduction_ = INT_MAX;
                limiterAtRest_ = true;
            }
        } else {
            std::fill(mix_.begin(), mix_.begin() + block * 2, 0.0f);
            for (Voice& v : voices_) {
                if (v.active) mixVoice(v, mix_.data(), block);
            }
            limit(mix_.data(), out, block);
            limiterAtRest_ = false;
            quietFrames_ = sounding ? 0 : quietFrames_ + static_cast<std::size_t>(block);
        }
        framesRendered_.fetch_add(static_cast<std::uint64_t>(block), std::memory_order_relaxed);
        out += block * 2;
        frames -= block;
    }
}

SampleBuffer convertSampleRate(const SampleBuffer& sample, int rate) {
    if (rate <= 0 || sample.sampleRate <= 0 || sample.channels <= 0 || rate == sample.sampleRate) {
        return sample;
    }
    const int channels = sample.channels;
    const long long inFrames = static_cast<long long>(sample.frames());
    const double ratio = static_cast<double>(rate) / sample.sampleRate;
    // Windowed sinc cut off a little below the lower Nyquist frequency, 16 zero crossings each side.
    const double cutoff = std::min(1.0, ratio) * 0.95;
    constexpr int kZeroCrossings = 16;
    const auto kernel = [cutoff](double distance) {  // distance in input frames
        double x = std::fabs(distance) * cutoff;
        double u = x / kZeroCrossings;
        if (u >= 1.0) return 0.0;
        double sinc = x < 1e-9 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        double blackman = 0.42 + 0.5 * std::cos(kPi * u) + 0.08 * std::cos(2.0 * kPi * u);
        return cutoff * sinc * blackman;
    };
    const int half = static_cast<int>(std::ceil(kZeroCrossings / cutoff));
    const int taps = 2 * half;

    // Output frame n sits at input position n * M / L (L / M = the rates in lowest terms), so the
    // fractional part takes only L values: one precomputed filter per value (polyphase).
    long long divisor = std::gcd(static_cast<long long>(rate), static_cast<long long>(sample.sampleRate));
    const long long up = rate / divisor, down = sample.sampleRate / divisor;
    const long long phases = up <= 4096 ? up : 4096;  // other ratios: nearest of 4096 phases
    std::vector<float> bank(static_cast<std::size_t>(phases * taps));
    for (long long p = 0; p < phases; ++p) {
        double frac = static_cast<double>(p) / static_cast<double>(phases);
        for (int j = 0; j < taps; ++j) bank[p * taps + j] = static_cast<float>(kernel(frac + (half - 1) - j));
    }

    SampleBuffer out;
    out.sampleRate = rate;
    out.channels = channels;
    const long long outFrames = std::llround(static_cast<double>(inFrames) * ratio);
    out.samples.assign(static_cast<std::size_t>(outFrames * channels), 0.0f);
    const float* in = sample.samples.data();
    for (long long n = 0; n < outFrames; ++n) {
        long long whole, phase;
        if (phases == up) {
            whole = n * down / up;
            phase = n * down % up;
        } else {
            double t = static_cast<double>(n) / ratio;
            whole = static_cast<long long>(t);
            phase = std::min(phases - 1, static_cast<long long>((t - whole) * phases + 0.5));
        }
        const float* h = &bank[phase * taps];
        long long first = whole - (half - 1);
        int from = static_cast<int>(std::max(0LL, -first));
        int to = static_cast<int>(std::min<long long>(taps, inFrames - first));
        float* o = &out.samples[n * channels];
        if (channels == 2) {
            float left = 0.0f, right = 0.0f;
            for (int j = from; j < to; ++j) {
                left += h[j] * in[(first + j) * 2];
                right += h[j] * in[(first + j) * 2 + 1];
            }
            o[0] = left;
            o[1] = right;
        } else {
            for (int c = 0; c < channels; ++c) {
                float acc = 0.0f;
                for (int j = from; j < to; ++j) acc += h[j] * in[(first + j) * channels + c];
                o[c] = acc;
            }
        }
    }
    return out;
}

}  // namespace engine
