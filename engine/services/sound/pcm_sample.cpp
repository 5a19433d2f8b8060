// Conversion of float samples to the 16-bit form the devices keep, and its lossless packing (see
// pcm_sample.h).
#include "engine/services/sound/pcm_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/services/sound/sound_device.h"

namespace engine {

namespace {

// Each channel of a block is one stream: its first two values as they are (16 bits each), the
// width of the rest (5 bits), then each later value's difference from the straight line through
// the two before it (second-order prediction), zigzag-coded to an unsigned number of that width.
constexpr int kWidthBits = 5;

// Interleaves the signs so that small values of either sign get small codes: 0, -1, 1, -2, 2
// become 0, 1, 2, 3, 4. Without this a negative difference would need all 32 bits.
std::uint32_t zigzag(std::int32_t v) {
    return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
std::int32_t unzigzag(std::uint32_t u) {
    // The low bit is the sign: negated it gives all ones, which flips the rest. Code 3 gives 1 ^
    // -1 = -2.
    return static_cast<std::int32_t>(u >> 1) ^ -static_cast<std::int32_t>(u & 1);
}

// Packs values low bit first with no gaps between them, the order readBits() expects. The last
// partial byte reaches `out` only through finish().
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    std::uint64_t position() const { return bits_; }
    // `value` < 2^width, width <= 25.
    void write(std::uint32_t value, int width) {
        pending_ |= static_cast<std::uint64_t>(value) << filled_;
        filled_ += width;
        bits_ += static_cast<std::uint64_t>(width);
        // Leaves at most 7 bits pending, so the next value always fits above them.
        for (; filled_ >= 8; filled_ -= 8, pending_ >>= 8)
            out_.push_back(static_cast<std::uint8_t>(pending_));
    }
    void finish() {
        if (filled_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ = 0;
        filled_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0;
    int filled_ = 0;
    std::uint64_t bits_ = 0;
};

// Reads up to 25 bits at any position: the data carries 8 bytes of padding past its end.
std::uint32_t readBits(const std::uint8_t* data, std::uint64_t position, int width) {
    std::uint64_t word;
    // Loads 8 bytes whatever the width, hence the padding; memcpy allows any alignment. The first
    // byte has to land in the word's low bits, as on a little-endian machine. Position 21 loads
    // from byte 2 and shifts by 5.
    std::memcpy(&word, data + (position >> 3), sizeof word);
    return static_cast<std::uint32_t>((word >> (position & 7)) & ((std::uint64_t{1} << width) - 1));
}

}  // namespace

std::size_t PcmSample::frames() const {
    if (isPacked()) return packedFrames_;
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
}

void PcmSample::pack() {
    // An empty sample has to stay plain, since a packedFrames_ of 0 means "not packed".
    if (isPacked() || (channels != 1 && channels != 2) || frames() == 0) return;
    const std::size_t total = frames();
    // Rounded up: 600 frames make 3 blocks, the last of 88 frames.
    const std::size_t blocks = (total + kBlockFrames - 1) / kBlockFrames;
    std::vector<std::uint8_t> packed;
    packed.reserve(samples.size());  // a first guess; the result is shrunk to fit
    std::vector<std::uint64_t> starts;
    starts.reserve(blocks * static_cast<std::size_t>(channels));
    BitWriter writer(packed);
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t first = block * kBlockFrames;
        const std::size_t count = std::min<std::size_t>(kBlockFrames, total - first);
        for (int c = 0; c < channels; ++c) {
            auto at = [&](std::size_t i) {
                return static_cast<std::int32_t>(
                    samples[(first + i) * static_cast<std::size_t>(channels) + c]);
            };
            // Streams start at any bit, not on byte boundaries. They are recorded block by block,
            // channel by channel, so readBlock() finds one at block * channels + c.
            starts.push_back(writer.position());
            // The unsigned cast keeps a negative value's sign bits from spilling past the 16
            // written.
            writer.write(static_cast<std::uint16_t>(at(0)), 16);
            // A short last block ends its stream early; readBlock() repeats the same two count
            // tests to stay in step.
            if (count < 2) continue;
            writer.write(static_cast<std::uint16_t>(at(1)), 16);
            if (count < 3) continue;
            std::uint32_t widest = 0;
            // The OR has the same top bit as the largest code, which is all the width depends on:
            // codes 5 and 2 give 7, so 3 bits.
            for (std::size_t i = 2; i < count; ++i) widest |= zigzag(at(i) - 2 * at(i - 1) + at(i - 2));
            // Stays 0 when the values lie on a straight line, silence included, and the
            // differences then take no bits. 16-bit input gives differences within +-131070, so at
            // most 18 bits, within the writer's limit and the 5-bit field.
            int width = 0;
            while (widest >> width) ++width;
            writer.write(static_cast<std::uint32_t>(width), kWidthBits);
            for (std::size_t i = 2; i < count; ++i)
                writer.write(zigzag(at(i) - 2 * at(i - 1) + at(i - 2)), width);
        }
    }
    writer.finish();
    packed.resize(packed.size() + 8, 0);
    packed.shrink_to_fit();
    packed_ = std::move(packed);
    streamStarts_ = std::move(starts);
    // Switches isPacked(), and with it every reader, to the packed form; the plain values can go
    // after this.
    packedFrames_ = total;
    samples.clear();
    samples.shrink_to_fit();
}

int PcmSample::readBlock(std::size_t block, std::int16_t* out) const {
    const std::size_t total = frames();
    const std::size_t first = block * kBlockFrames;
    if (first >= total || (channels != 1 && channels != 2)) return 0;
    const int count = static_cast<int>(std::min<std::size_t>(kBlockFrames, total - first));
    const bool hasNext = first + static_cast<std::size_t>(count) < total;
    if (!isPacked()) {
        // In plain form the next block's first frame follows directly, so one copy takes both.
        const std::size_t values = static_cast<std::size_t>(count + (hasNext ? 1 : 0)) * channels;
        std::memcpy(out, samples.data() + first * channels, values * sizeof(std::int16_t));
        return count;
    }
    const std::uint8_t* data = packed_.data();
    for (int c = 0; c < channels; ++c) {
        std::uint64_t position = streamStarts_[block * channels + c];
        std::int32_t before = static_cast<std::int16_t>(readBits(data, position, 16));
        out[c] = static_cast<std::int16_t>(before);
        position += 16;
        if (count < 2) continue;
        std::int32_t last = static_cast<std::int16_t>(readBits(data, position, 16));
        out[channels + c] = static_cast<std::int16_t>(last);
        position += 16;
        if (count < 3) continue;
        const int width = static_cast<int>(readBits(data, position, kWidthBits));
        position += kWidthBits;
        for (int i = 2; i < count; ++i, position += width) {
            // Undoes the prediction: after 10 and 13 the line predicts 16, so a stored code of 2
            // (difference 1) gives 17.
            std::int32_t value = unzigzag(width ? readBits(data, position, width) : 0) + 2 * last - before;
            out[i * channels + c] = static_cast<std::int16_t>(value);
            before = last;
            last = value;
        }
    }
    // Each stream opens with its first value unpacked, so the next block's first frame is read
    // without decoding that block.
    if (hasNext) {
        for (int c = 0; c < channels; ++c) {
            std::uint64_t position = streamStarts_[(block + 1) * channels + c];
            out[count * channels + c] = static_cast<std::int16_t>(readBits(data, position, 16));
        }
    }
    return count;
}

std::vector<std::int16_t> PcmSample::values() const {
    if (!isPacked()) return samples;
    std::vector<std::int16_t> out(frames() * static_cast<std::size_t>(channels));
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames + 1) * channels);
    for (std::size_t b = 0; b * kBlockFrames < frames(); ++b) {
        int count = readBlock(b, block.data());
        // Copies only the block's own frames; the extra one readBlock() appends comes again with
        // the next block.
        std::copy(block.begin(), block.begin() + count * channels, out.begin() + b * kBlockFrames * channels);
    }
    return out;
}

std::size_t PcmSample::bytes() const {
    return samples.size() * sizeof(std::int16_t) + packed_.size() +
           streamStarts_.size() * sizeof(std::uint64_t);
}

PcmSample toPcm(const SampleBuffer& sample) {
    PcmSample out;
    out.sampleRate = sample.sampleRate;
    out.channels = sample.channels;
    out.samples.resize(sample.samples.size());
    for (std::size_t i = 0; i < sample.samples.size(); ++i) {
        float v = sample.samples[i];
        // Full scale 1.0 would give 32768, one past the range, and becomes 32767. NaN is tested
        // first because clamp would let it through to lrint.
        float scaled = std::isnan(v) ? 0.0f : std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
        out.samples[i] = static_cast<std::int16_t>(std::lrint(scaled));
    }
    return out;
}

std::shared_ptr<const PcmSample> toPackedPcm(const SampleBuffer& sample) {
    auto pcm = std::make_shared<PcmSample>(toPcm(sample));
    // Leaves a sample that is empty or has more than two channels plain, so callers may get either
    // form.
    pcm->pack();
    return pcm;
}

}  // namespace engine
