// Picture decoding with SDL_image, and header-only size reading for the formats it decodes (so that
// a caller can refuse a huge picture before spending the memory to decode it).
#include "engine/backend/sdl/sdl_image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/byte_order.h"

namespace engine {

namespace {

bool setSize(std::uint32_t w, std::uint32_t h, int& width, int& height) {
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool pngSize(const unsigned char* p, std::size_t n, int& width, int& height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    return setSize(be32(p + 16), be32(p + 20), width, height);
}

bool jpegSize(const unsigned char* p, std::size_t n, int& width, int& height) {
    if (n < 4 || p[0] != 0xff || p[1] != 0xd8) return false;
    std::size_t i = 2;
    while (i + 1 < n) {
        if (p[i] != 0xff) return false;
        while (i < n && p[i] == 0xff) ++i;  // fill bytes
        if (i >= n) return false;
        unsigned char marker = p[i++];
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        if (marker == 0xd9 || marker == 0xda) return false;  // end of image or scan data before a frame
        if (i + 2 > n) return false;
        std::size_t length = be16(p + i);
        if (length < 2) return false;
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 7 || i + 7 > n) return false;
            return setSize(be16(p + i + 5), be16(p + i + 3), width, height);
        }
        i += length;
    }
    return false;
}

// The decoder makes its surface as large as the first image's own descriptor, which may differ
// from the logical screen in the header: the larger of the two counts.
bool gifSize(const unsigned char* p, std::size_t n, int& width, int& height) {
    if (n < 13 || (std::memcmp(p, "GIF87a", 6) != 0 && std::memcmp(p, "GIF89a", 6) != 0)) return false;
    std::uint32_t w = le16(p + 6), h = le16(p + 8);
    std::size_t i = 13;
    if (p[10] & 0x80) i += 3u << ((p[10] & 7) + 1);  // global colour table
    while (i < n) {
        if (p[i] == 0x2c) {  // image descriptor: left, top, width, height
            if (i + 9 > n) break;
            w = std::max(w, le16(p + i + 5));
            h = std::max(h, le16(p + i + 7));
            break;
        }
        if (p[i] != 0x21 || i + 2 > n) break;  // only extensions may come before the first image
        i += 2;
        while (i < n && p[i] != 0) i += 1u + p[i];  // data sub-blocks up to the empty one
        ++i;
    }
    return setSize(w, h, width, height);
}

bool bmpSize(const unsigned char* p, std::size_t n, int& width, int& height) {
    if (n < 18 || p[0] != 'B' || p[1] != 'M') return false;
    std::uint32_t header = le32(p + 14);
    if (header == 12) {
        if (n < 22) return false;
        return setSize(le16(p + 18), le16(p + 20), width, height);
    }
    if (header < 40 || n < 26) return false;
    auto w = static_cast<std::int32_t>(le32(p + 18));
    auto h = static_cast<std::int32_t>(le32(p + 22));
    if (w <= 0 || h == INT32_MIN) return false;
    return setSize(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h), width, height);
}

bool webpSize(const unsigned char* p, std::size_t n, int& width, int& height) {
    if (n < 16 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WEBP", 4) != 0) return false;
    const unsigned char* chunk = p + 12;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {  // lossy: key frame header after the chunk header
        if (n < 30 || p[23] != 0x9d || p[24] != 0x01 || p[25] != 0x2a) return false;
        return setSize(le16(p + 26) & 0x3fff, le16(p + 28) & 0x3fff, width, height);
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0) {  // lossless: 14-bit sizes minus one, packed
        if (n < 25 || p[20] != 0x2f) return false;
        std::uint32_t bits = le32(p + 21);
        return setSize((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1, width, height);
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0) {  // extended: 24-bit canvas sizes minus one
        if (n < 30) return false;
        return setSize(le24(p + 24) + 1, le24(p + 27) + 1, width, height);
    }
    return false;
}

// The formats whose size is read from the header; decode() reads no other.
enum class PictureFormat { Unknown, Png, Jpeg, Gif, Bmp, Webp };

PictureFormat sizedFormat(const std::string& bytes, int& width, int& height) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    if (pngSize(p, n, width, height)) return PictureFormat::Png;
    if (jpegSize(p, n, width, height)) return PictureFormat::Jpeg;
    if (gifSize(p, n, width, height)) return PictureFormat::Gif;
    if (bmpSize(p, n, width, height)) return PictureFormat::Bmp;
    if (webpSize(p, n, width, height)) return PictureFormat::Webp;
    return PictureFormat::Unknown;
}

// SDL_image's own loader of one format: IMG_Load would pick any format it knows from the content.
SDL_Surface* loadAs(PictureFormat format, SDL_RWops* rw) {
    switch (format) {
        case PictureFormat::Png:
            return IMG_LoadPNG_RW(rw);
        case PictureFormat::Jpeg:
            return IMG_LoadJPG_RW(rw);
        case PictureFormat::Gif:
            return IMG_LoadGIF_RW(rw);
        case PictureFormat::Bmp:
            return IMG_LoadBMP_RW(rw);
        case PictureFormat::Webp:
            return IMG_LoadWEBP_RW(rw);
        case PictureFormat::Unknown:
            break;
    }
    return nullptr;
}

}  // namespace

bool readPictureSize(const std::string& bytes, int& width, int& height) {
    return sizedFormat(bytes, width, height) != PictureFormat::Unknown;
}

SdlImageDecoder::SdlImageDecoder() {
    // Loading the codecs now keeps SDL_image from initialising them lazily on a loader thread.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP);
}

void SdlImageDecoder::releaseThread() const {
    // SDL keeps an error text per thread (set when a picture fails), freed only by this call.
    SDL_TLSCleanup();
}

bool SdlImageDecoder::readSize(const std::string& bytes, int& width, int& height) const {
    return readPictureSize(bytes, width, height);
}

bool SdlImageDecoder::decode(const std::string& bytes, Image& out, std::string& error) const {
    out = Image{};
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = bytes.empty() ? "no picture data" : "picture file too large";
        return false;
    }
    int width = 0, height = 0;
    const PictureFormat format = sizedFormat(bytes, width, height);
    if (format == PictureFormat::Unknown) {
        error = "not a PNG, JPEG, GIF, BMP or WebP picture";
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* loaded = loadAs(format, rw);
    SDL_RWclose(rw);
    if (!loaded) {
        error = std::string("not a picture: ") + IMG_GetError();
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("cannot convert the picture: ") + SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(out.rgba.data() + row * y,
                    static_cast<const unsigned char*>(rgba->pixels) + rgba->pitch * y, row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace engine
