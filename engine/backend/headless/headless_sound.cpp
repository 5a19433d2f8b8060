// Headless sound: the mixer run from the frame loop, the mix kept in memory and written as WAV.
#include "engine/backend/headless/headless_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/services/sound/sound_decoder.h"
#include "engine/services/store/files.h"

namespace engine {

namespace {
// Voices begun through start() produce samples only when advance() renders the mixer, block by
// block, into the reused block_. Each block feeds the running peak and, when a WAV path was given,
// the 16-bit recording that the destructor writes out. decode() converts to the mixer's own rate,
// so decoded samples match what advance() mixes.
constexpr int kBlockFrames = 256;

// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 goes out as 34, then 12.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

HeadlessSoundDevice::HeadlessSoundDevice(std::string wavFile, int rate, std::function<bool()> stopRequested)
    : wavFile_(std::move(wavFile)), stopRequested_(std::move(stopRequested)), mixer_([rate] {
          MixerSettings settings;
          settings.sampleRate = rate;
          return settings;
      }()) {
    // Two floats per frame, left and right; advance() never asks for more than kBlockFrames at
    // once, so this buffer never has to grow.
    block_.resize(kBlockFrames * 2);
}

HeadlessSoundDevice::~HeadlessSoundDevice() {
    if (wavFile_.empty()) return;
    if (!writeWav(wavFile_, recording_, mixer_.sampleRate())) {
        logTagged(LogPriority::Warn, "audio", "cannot write the sound of this run to %s", wavFile_.c_str());
    }
}

std::shared_ptr<const PcmSample> HeadlessSoundDevice::decode(const std::string& bytes, std::string& error) {
    auto sample = decodeSound(bytes, mixer_.sampleRate(), error);
    return sample ? toPackedPcm(*sample) : nullptr;
}

int HeadlessSoundDevice::start(std::shared_ptr<const PcmSample> sample, const VoiceRequest& request) {
    return mixer_.start(std::move(sample), request);
}

void HeadlessSoundDevice::stop(int voiceId, double fadeSeconds) {
    // The fade becomes whole frames, rounded down: 0.5 s at 44100 is 22050.
    mixer_.stop(voiceId, static_cast<int>(fadeSeconds * mixer_.sampleRate()));
}

void HeadlessSoundDevice::advance(double dt) {
    // The negated test also catches NaN; a NaN or infinity added to time_ would spoil every later
    // target.
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    time_ += dt;
    // Counting from the summed time, not per frame, keeps the mixed length exact over a long run.
    const auto target = static_cast<std::uint64_t>(std::llround(time_ * mixer_.sampleRate()));
    // At 44100 a dt of 1/60 s adds 735 frames, mixed as 256, 256 and 223. After a stop time_ keeps
    // the full dt, so a later call would first catch up the frames left out.
    while (mixer_.framesRendered() < target) {
        if (stopRequested_ && stopRequested_()) break;
        int frames =
            static_cast<int>(std::min<std::uint64_t>(kBlockFrames, target - mixer_.framesRendered()));
        mixer_.render(block_.data(), frames);
        for (int i = 0; i < frames * 2; ++i) peak_ = std::max(peak_, std::fabs(block_[i]));
        if (!wavFile_.empty()) {
            for (int i = 0; i < frames * 2; ++i) {
                // Clamping first keeps the scaled value within ±32767, so it fits 16 bits.
                float v = std::clamp(block_[i], -1.0f, 1.0f);
                recording_.push_back(static_cast<std::int16_t>(std::lrint(v * 32767.0f)));
            }
        }
    }
    mixer_.collect();
}

bool HeadlessSoundDevice::writeWav(const std::string& file, const std::vector<std::int16_t>& frames,
                                   int rate) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames.size() * 2);
    std::string header;
    header += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36.
    put32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, 2);  // stereo
    put32(header, static_cast<std::uint32_t>(rate));
    put32(header, static_cast<std::uint32_t>(rate) * 4);
    put16(header, 4);
    put16(header, 16);
    header += "data";
    put32(header, dataBytes);

    std::string error;
    return replaceFile(
        file,
        [&](const std::string& temporary) {
            std::FILE* out = std::fopen(temporary.c_str(), "wb");
            if (!out) return false;
            bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
            for (std::size_t i = 0; ok && i < frames.size(); i += 4096) {
                std::size_t n = std::min<std::size_t>(4096, frames.size() - i);
                std::string chunk;
                chunk.reserve(n * 2);
                for (std::size_t j = 0; j < n; ++j) put16(chunk, static_cast<std::uint16_t>(frames[i + j]));
                ok = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
            }
            // fclose comes first so the file is closed even after a failed write, and an error
            // while flushing counts as failure too.
            return std::fclose(out) == 0 && ok;
        },
        error);
}

std::unique_ptr<SoundDevice> createHeadlessSoundDevice(const std::string& wavFile,
                                                       std::function<bool()> stopRequested) {
    return std::make_unique<HeadlessSoundDevice>(wavFile, kDeviceSampleRate, std::move(stopRequested));
}

}  // namespace engine
