// Sound decoding from memory: a small WAV reader of our own, libvorbisfile and libmpg123 with
// memory-backed I/O callbacks. See sound_decoder.h.
#include "engine/services/sound/sound_decoder.h"

// The browser build reads Ogg Vorbis with stb_vorbis (PIANO_STB_VORBIS), as it has no libvorbisfile.
#include <mpg123.h>
#ifdef PIANO_STB_VORBIS
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>
#else
#include <vorbis/vorbisfile.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "engine/core/byte_order.h"
#include "engine/services/sound/mixer.h"

namespace engine {

namespace {

// The longest sound decoded: ten minutes. The game's samples last seconds; the limit keeps a broken
// or hostile file from filling memory.
constexpr double kMaxSeconds = 600.0;
constexpr const char* kTooLong = "sound longer than ten minutes";
bool longerThanLimit(double frames, double rate) {
    return frames > kMaxSeconds * rate;
}
// Rates a real recording has. Outside them a file is refused: a header claiming 2 Hz would ask the
// rate converter for 22050 output frames per input frame.
constexpr long kMinRate = 4000;
constexpr long kMaxRate = 384000;
bool usableRate(long rate) {
    return rate >= kMinRate && rate <= kMaxRate;
}

// Every decoded value goes through this: a float file may hold anything (3.4e38 is finite, yet a
// few of them overflow the rate converter's sums to infinity), so values are kept to full scale
// and NaN is silence.
float cleanSample(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

// Read position over the bytes being decoded, shared by both libraries' I/O callbacks.
struct MemoryStream {
    const std::string* bytes = nullptr;
    std::size_t position = 0;

    std::size_t read(void* out, std::size_t count) {
        std::size_t n = std::min(count, bytes->size() - position);
        std::memcpy(out, bytes->data() + position, n);
        position += n;
        return n;
    }
    // `whence` as for lseek; returns the new position or -1.
    long long seek(long long offset, int whence) {
        long long base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<long long>(position)
                         : whence == SEEK_END ? static_cast<long long>(bytes->size())
                                              : -1;
        if (base < 0) return -1;
        long long target = base + offset;
        if (target < 0 || target > static_cast<long long>(bytes->size())) return -1;
        position = static_cast<std::size_t>(target);
        return target;
    }
};

// Appends `frames` frames of `channels` interleaved values in the buffer's own channel count:
// extra channels are dropped, a mono part of a stereo buffer goes to both sides.
void appendFrames(SampleBuffer& out, const float* data, std::size_t frames, int channels) {
    const int kept = out.channels;
    out.samples.reserve(out.samples.size() + frames * kept);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < kept; ++c) {
            float v = data[i * channels + std::min(c, channels - 1)];
            out.samples.push_back(cleanSample(v));
        }
    }
}

bool tooLong(const SampleBuffer& out) {
    return longerThanLimit(static_cast<double>(out.frames()), out.sampleRate);
}

// --- WAV ------------------------------------------------------------------------------------

// Where a WAV file keeps its samples and how they are stored, as its chunks tell.
struct WavLayout {
    int format = 0;  // 1 integer PCM, 3 IEEE float (the sub-format of an extensible file)
    int channels = 0;
    int bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;  // bytes; a cut-off file keeps what it has
};

// Walks the RIFF chunks up to the data chunk, reading the format chunk on the way. False (and
// `error` set) when the format chunk is cut short or no usable format and data were found.
bool readWavLayout(const std::string& bytes, WavLayout& layout, std::string& error) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        std::uint32_t chunkSize = le32(b + pos + 4);
        const unsigned char* body = b + pos + 8;
        std::size_t available = size - pos - 8;
        if (std::memcmp(b + pos, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available) {
                error = "WAV format chunk is cut short";
                return false;
            }
            layout.format = le16(body);
            layout.channels = le16(body + 2);
            layout.rate = le32(body + 4);
            layout.bits = le16(body + 14);
            if (layout.format == 0xFFFE && chunkSize >= 40) layout.format = le16(body + 24);  // extensible
        } else if (std::memcmp(b + pos, "data", 4) == 0) {
            layout.data = body;
            layout.dataSize = std::min<std::size_t>(chunkSize, available);
            break;
        }
        if (chunkSize > available) break;
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    if (!layout.data || layout.channels <= 0 || !usableRate(static_cast<long>(layout.rate))) {
        error = "WAV file without a usable format or data chunk";
        return false;
    }
    return true;
}

// One stored value as a float of full scale 1.
float wavValue(const unsigned char* p, bool pcm, int bits) {
    if (pcm) {
        switch (bits) {
            case 8:
                return (static_cast<int>(p[0]) - 128) / 128.0f;
            case 16:
                return static_cast<std::int16_t>(le16(p)) / 32768.0f;
            case 24: {
                std::int32_t s = static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) |
                                                           (static_cast<std::uint32_t>(p[2]) << 24));
                return static_cast<float>(s / 2147483648.0);
            }
            default:
                return static_cast<float>(static_cast<std::int32_t>(le32(p)) / 2147483648.0);
        }
    }
    if (bits == 32) {
        float v;
        std::uint32_t u = le32(p);
        std::memcpy(&v, &u, 4);
        return v;
    }
    std::uint64_t u = le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return static_cast<float>(d);
}

// Converts the samples of a read layout into float frames (the first two channels).
std::shared_ptr<SampleBuffer> convertWavSamples(const WavLayout& layout, std::string& error) {
    const bool pcm = layout.format == 1 &&
                     (layout.bits == 8 || layout.bits == 16 || layout.bits == 24 || layout.bits == 32);
    const bool floating = layout.format == 3 && (layout.bits == 32 || layout.bits == 64);
    if (!pcm && !floating) {
        error = "WAV encoding " + std::to_string(layout.format) + "/" + std::to_string(layout.bits) +
                " bits is not supported";
        return nullptr;
    }
    const std::size_t bytesPerValue = static_cast<std::size_t>(layout.bits / 8);
    const std::size_t frameBytes = bytesPerValue * static_cast<std::size_t>(layout.channels);
    const std::size_t frames = layout.dataSize / frameBytes;
    if (longerThanLimit(frames, layout.rate)) {
        error = kTooLong;
        return nullptr;
    }
    auto out = std::make_shared<SampleBuffer>();
    out->sampleRate = static_cast<int>(layout.rate);
    out->channels = std::min(layout.channels, 2);
    out->samples.resize(frames * out->channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < out->channels; ++c) {
            const unsigned char* p = layout.data + i * frameBytes + c * bytesPerValue;
            out->samples[i * out->channels + c] = cleanSample(wavValue(p, pcm, layout.bits));
        }
    }
    return out;
}

std::shared_ptr<SampleBuffer> decodeWav(const std::string& bytes, std::string& error) {
    WavLayout layout;
    if (!readWavLayout(bytes, layout, error)) return nullptr;
    return convertWavSamples(layout, error);
}

// --- Ogg Vorbis -----------------------------------------------------------------------------
#ifdef PIANO_STB_VORBIS
std::shared_ptr<SampleBuffer> decodeOgg(const std::string& bytes, std::string& error) {
    int fault = 0;
    stb_vorbis* file = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)),
                                              &fault, nullptr);
    if (!file) {
        error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    struct Closer {
        stb_vorbis* f;
        ~Closer() { stb_vorbis_close(f); }
    } closer{file};
    const stb_vorbis_info info = stb_vorbis_get_info(file);
    if (info.channels <= 0 || !usableRate(static_cast<long>(info.sample_rate))) {
        error = "Ogg Vorbis stream without a usable format";
        return nullptr;
    }
    auto out = std::make_shared<SampleBuffer>();
    out->sampleRate = static_cast<int>(info.sample_rate);
    out->channels = std::min(info.channels, 2);
    std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
    for (;;) {
        const int frames = stb_vorbis_get_samples_float_interleaved(file, info.channels, block.data(),
                                                                    static_cast<int>(block.size()));
        if (frames <= 0) break;
        appendFrames(*out, block.data(), static_cast<std::size_t>(frames), info.channels);
        if (tooLong(*out)) {
            error = kTooLong;
            return nullptr;
        }
    }
    if (stb_vorbis_get_error(file) != VORBIS__no_error && out->frames() == 0) {
        error = "Ogg Vorbis data is damaged";
        return nullptr;
    }
    return out;
}
#else

std::size_t oggRead(void* ptr, std::size_t size, std::size_t count, void* source) {
    if (size == 0) return 0;
    return static_cast<MemoryStream*>(source)->read(ptr, size * count) / size;
}
int oggSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<MemoryStream*>(source)->seek(offset, whence) < 0 ? -1 : 0;
}
long oggTell(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->position);
}

std::shared_ptr<SampleBuffer> decodeOgg(const std::string& bytes, std::string& error) {
    MemoryStream stream{&bytes, 0};
    ov_callbacks callbacks{oggRead, oggSeek, nullptr, oggTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) {
        error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels <= 0 || !usableRate(info->rate)) {
        ov_clear(&file);
        error = "Ogg Vorbis stream without a usable format";
        return nullptr;
    }
    auto out = std::make_shared<SampleBuffer>();
    out->sampleRate = static_cast<int>(info->rate);
    out->channels = std::min(info->channels, 2);
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        long n = ov_read_float(&file, &pcm, 4096, &link);
        if (n == OV_HOLE) continue;  // a gap in the data: decoding carries on after it
        if (n < 0) {
            ov_clear(&file);
            error = "Ogg Vorbis data is damaged";
            return nullptr;
        }
        if (n == 0) break;
        vorbis_info* linkInfo = ov_info(&file, link);
        int channels = linkInfo ? linkInfo->channels : info->channels;
        for (long i = 0; i < n; ++i) {
            for (int c = 0; c < out->channels; ++c) {
                float v = pcm[std::min(c, channels - 1)][i];
                out->samples.push_back(cleanSample(v));
            }
        }
        if (tooLong(*out)) {
            ov_clear(&file);
            error = kTooLong;
            return nullptr;
        }
    }
    ov_clear(&file);
    return out;
}

#endif  // PIANO_STB_VORBIS

// --- MP3 ------------------------------------------------------------------------------------

mpg123_ssize_t mp3Read(void* source, void* buffer, std::size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<MemoryStream*>(source)->read(buffer, count));
}
off_t mp3Seek(void* source, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<MemoryStream*>(source)->seek(offset, whence));
}

// Sets `handle` to decode to 32-bit float at any rate the library knows, gapless (the encoder's
// delay and padding from the LAME header are cut, so a note starts on its first frame and the
// decoded length is the encoded one), and opens `stream` on it. False with `error` set when the
// bytes are not an MP3 stream with a usable format; else `rate` and `channels` are its format.
bool openMp3(mpg123_handle* handle, MemoryStream& stream, long& rate, int& channels, std::string& error) {
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(handle, mp3Read, mp3Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &stream) != MPG123_OK) {
        error = std::string("mp3 decoder: ") + mpg123_strerror(handle);
        return false;
    }
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || !usableRate(rate) ||
        channels <= 0 || encoding != MPG123_ENC_FLOAT_32) {
        error = "not an MP3 stream";
        return false;
    }
    return true;
}

// Reads the frames of an opened stream of `rate` and `channels` into float frames.
std::shared_ptr<SampleBuffer> readMp3(mpg123_handle* handle, long rate, int channels, std::string& error) {
    auto out = std::make_shared<SampleBuffer>();
    out->sampleRate = static_cast<int>(rate);
    out->channels = std::min(channels, 2);
    std::vector<float> buffer(8192);
    int encoding = MPG123_ENC_FLOAT_32;
    for (;;) {
        std::size_t done = 0;
        int result = mpg123_read(handle, buffer.data(), buffer.size() * sizeof(float), &done);
        std::size_t frames = done / sizeof(float) / static_cast<std::size_t>(channels);
        appendFrames(*out, buffer.data(), frames, channels);
        if (tooLong(*out)) {
            error = kTooLong;
            return nullptr;
        }
        if (result == MPG123_DONE) break;
        if (result == MPG123_NEW_FORMAT) {
            // A stream that changes its rate part way would play that part at the wrong pitch:
            // keep what came before. A change of channel count is taken in stride.
            long newRate = 0;
            if (mpg123_getformat(handle, &newRate, &channels, &encoding) != MPG123_OK || channels <= 0 ||
                newRate != rate || encoding != MPG123_ENC_FLOAT_32)
                break;
            continue;
        }
        if (result != MPG123_OK) {
            // A damaged tail keeps what decoded before it; damage before any audio is an error.
            if (out->samples.empty()) {
                error = std::string("mp3 decoder: ") + mpg123_strerror(handle);
                return nullptr;
            }
            break;
        }
    }
    if (out->samples.empty()) {
        error = "MP3 stream without audio";
        return nullptr;
    }
    return out;
}

std::shared_ptr<SampleBuffer> decodeMp3(const std::string& bytes, std::string& error) {
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (!handle) {
        error = std::string("mp3 decoder: ") + mpg123_plain_strerror(err);
        return nullptr;
    }
    struct Closer {
        mpg123_handle* h;
        ~Closer() {
            mpg123_close(h);
            mpg123_delete(h);
        }
    } closer{handle};
    MemoryStream stream{&bytes, 0};
    long rate = 0;
    int channels = 0;
    if (!openMp3(handle, stream, rate, channels, error)) return nullptr;
    return readMp3(handle, rate, channels, error);
}

bool looksLikeMp3Frame(const unsigned char* b) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    int version = (b[1] >> 3) & 3, layer = (b[1] >> 1) & 3;
    int bitrate = b[2] >> 4, rate = (b[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

}  // namespace

const char* soundFormatOf(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0)
        return "wav";
    if (bytes.size() >= 4 && std::memcmp(b, "OggS", 4) == 0) return "ogg";
    if (bytes.size() >= 10 && std::memcmp(b, "ID3", 3) == 0) return "mp3";
    if (bytes.size() >= 4 && looksLikeMp3Frame(b)) return "mp3";
    return "";
}

std::shared_ptr<SampleBuffer> decodeSound(const std::string& bytes, std::string& error) {
    std::string format = soundFormatOf(bytes);
    std::shared_ptr<SampleBuffer> out;
    if (format == "wav") {
        out = decodeWav(bytes, error);
    } else if (format == "ogg") {
        out = decodeOgg(bytes, error);
    } else if (format == "mp3") {
        out = decodeMp3(bytes, error);
    } else {
        error = bytes.empty() ? "empty file" : "not a WAV, Ogg Vorbis or MP3 file";
    }
    if (out && out->frames() == 0) {
        error = "sound without audio";
        return nullptr;
    }
    return out;
}

std::shared_ptr<SampleBuffer> decodeSound(const std::string& bytes, int rate, std::string& error) {
    auto out = decodeSound(bytes, error);
    if (!out || rate <= 0 || out->sampleRate == rate) return out;
    return std::make_shared<SampleBuffer>(convertSampleRate(*out, rate));
}

}  // namespace engine
