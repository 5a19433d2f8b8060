// A decoded sample as the sound devices keep it and the mixer plays it: signed 16-bit values, the
// file's own channel count, either plain or packed without loss into blocks of 256 frames (each
// value predicted from the two before it, the differences bit-packed at the block's width: about
// 40 % of the plain size for the piano's notes). The mixer unpacks one block at a time per voice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct SampleBuffer;

// Interleaved 16-bit frames at `sampleRate`, 1 or 2 channels; 32768 is full scale (1.0).
struct PcmSample {
    static constexpr int kBlockFrames = 256;

    int sampleRate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;  // frames * channels plain values; empty once packed

    std::size_t frames() const;
    bool isPacked() const { return packedFrames_ > 0; }
    // Moves `samples` into the packed form (the same values, a fraction of the memory). Does
    // nothing to an empty or an odd sample (not 1 or 2 channels).
    void pack();
    // The frames of block `block` (from block * kBlockFrames, at most kBlockFrames), interleaved
    // into `out`, followed by the first frame of the next block when there is one, so that
    // interpolation can cross the block's end: room for (kBlockFrames + 1) * channels values.
    // Returns the block's frame count (0 past the end). Any thread; never allocates.
    int readBlock(std::size_t block, std::int16_t* out) const;
    // Every value, plain (a copy when packed).
    std::vector<std::int16_t> values() const;
    // Bytes of sample data held.
    std::size_t bytes() const;

private:
    std::size_t packedFrames_ = 0;
    std::vector<std::uint64_t> streamStarts_;  // bit offset of each block's channel streams
    std::vector<std::uint8_t> packed_;         // the streams, then 8 bytes of padding
};

// The factor from a stored value to the mixer's float scale (-1 ... 1).
inline constexpr float kPcmScale = 1.0f / 32768.0f;

// `sample` as 16-bit: each value rounded to the nearest step of 1/32768 and kept within the
// 16-bit range (NaN is silence). A sample read from a 16-bit file comes back exactly.
PcmSample toPcm(const SampleBuffer& sample);

// `sample` as 16-bit (toPcm), packed: the form the sound devices keep.
std::shared_ptr<const PcmSample> toPackedPcm(const SampleBuffer& sample);

}  // namespace engine
