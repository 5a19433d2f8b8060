// The SDL_image decoder: header-only size reading per format, and decoding to straight RGBA.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_image_decoder.h"

namespace {

// A surface of `w` x `h` pixels whose colour depends on the position (so a flip or shift shows).
SDL_Surface* patternSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(x * 40);
            p[1] = static_cast<Uint8>(y * 40);
            p[2] = 200;
            p[3] = static_cast<Uint8>(x == 0 ? 0 : 255 - y * 10);
        }
    return s;
}

// The bytes written by `save` into memory.
std::string saved(SDL_Surface* surface, const std::function<int(SDL_Surface*, SDL_RWops*)>& save) {
    std::vector<char> buffer(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (save(surface, rw) != 0) {
        SDL_RWclose(rw);
        return "";
    }
    auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    return std::string(buffer.data(), size);
}

std::string pngOf(int w, int h) {
    SDL_Surface* s = patternSurface(w, h);
    std::string bytes = saved(s, [](SDL_Surface* x, SDL_RWops* rw) { return IMG_SavePNG_RW(x, rw, 0); });
    SDL_FreeSurface(s);
    return bytes;
}

std::string jpegOf(int w, int h) {
    SDL_Surface* s = patternSurface(w, h);
    std::string bytes = saved(s, [](SDL_Surface* x, SDL_RWops* rw) { return IMG_SaveJPG_RW(x, rw, 0, 90); });
    SDL_FreeSurface(s);
    return bytes;
}

std::string bmpOf(int w, int h) {
    SDL_Surface* s = patternSurface(w, h);
    std::string bytes = saved(s, [](SDL_Surface* x, SDL_RWops* rw) { return SDL_SaveBMP_RW(x, rw, 0); });
    SDL_FreeSurface(s);
    return bytes;
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

}  // namespace

TEST(SdlImageDecoderTest, ReadsSizeFromHeadersOnly) {
    engine::SdlImageDecoder decoder;
    std::string gif = "GIF89a" + bytes({0x2c, 0x01, 0xc8, 0x00}) + std::string(20, '\0');
    std::string bmpCore = "BM" + std::string(12, '\0') + bytes({12, 0, 0, 0, 0x40, 0x01, 0xf0, 0x00});
    std::string bmpTopDown =
        "BM" + std::string(12, '\0') + bytes({40, 0, 0, 0, 7, 0, 0, 0, 0xfb, 0xff, 0xff, 0xff});
    std::string webpLossy = "RIFF" + std::string(4, '\0') + "WEBPVP8 " + std::string(7, '\0') +
                            bytes({0x9d, 0x01, 0x2a, 0x80, 0x02, 0xe0, 0x01});
    // Lossless: width-1 = 99 and height-1 = 49 packed into 14-bit fields.
    std::uint32_t packed = 99u | (49u << 14);
    std::string webpLossless = "RIFF" + std::string(4, '\0') + "WEBPVP8L" + std::string(4, '\0') +
                               bytes({0x2f, int(packed & 0xff), int((packed >> 8) & 0xff),
                                      int((packed >> 16) & 0xff), int((packed >> 24) & 0xff)});
    std::string webpExtended = "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0') +
                               bytes({0xff, 0x0f, 0x00, 0x37, 0x04, 0x00});
    std::string png = pngOf(37, 5);
    std::string pngHuge = png;
    pngHuge[16] = 0x00, pngHuge[17] = 0x01, pngHuge[18] = 0x00, pngHuge[19] = 0x00;  // 65536 wide

    struct Case {
        const char* name;
        std::string data;
        bool ok;
        int width, height;
    };
    const Case cases[] = {
        {"png", png, true, 37, 5},
        {"png declaring a huge width", pngHuge, true, 65536, 5},
        {"jpeg with segments before the frame", jpegOf(64, 48), true, 64, 48},
        {"bmp", bmpOf(9, 4), true, 9, 4},
        {"bmp core header", bmpCore, true, 320, 240},
        {"bmp stored top-down", bmpTopDown, true, 7, 5},
        {"gif", gif, true, 300, 200},
        {"webp lossy", webpLossy, true, 640, 480},
        {"webp lossless", webpLossless, true, 100, 50},
        {"webp extended", webpExtended, true, 4096, 1080},
        {"png cut inside the header", png.substr(0, 20), false, 0, 0},
        {"png with a zero width", png.substr(0, 16) + std::string(4, '\0') + png.substr(20), false, 0, 0},
        {"jpeg without a frame", bytes({0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xd9}), false,
         0, 0},
        {"jpeg with a segment running off the end", bytes({0xff, 0xd8, 0xff, 0xe0, 0x40, 0x00, 0x00}), false,
         0, 0},
        {"gif cut short", "GIF89a" + bytes({0x01}), false, 0, 0},
        {"text", "hello, this is not a picture at all", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        bool ok = decoder.readSize(c.data, w, h);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok && ok) {
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        }
    }
}

TEST(SdlImageDecoderTest, DecodesToStraightRgbaTopRowFirst) {
    engine::SdlImageDecoder decoder;
    engine::Image image;
    std::string error;
    ASSERT_TRUE(decoder.decode(pngOf(6, 4), image, error)) << error;
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 4);
    ASSERT_EQ(image.rgba.size(), 6u * 4u * 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const std::uint8_t* p = &image.rgba[(y * 6 + x) * 4];
            EXPECT_EQ(p[0], x * 40) << x << "," << y;
            EXPECT_EQ(p[1], y * 40) << x << "," << y;
            EXPECT_EQ(p[2], 200) << x << "," << y;
            EXPECT_EQ(p[3], x == 0 ? 0 : 255 - y * 10) << x << "," << y;
        }

    // The format comes from the content: a BMP decodes the same pixels (it keeps no alpha here).
    ASSERT_TRUE(decoder.decode(bmpOf(6, 4), image, error)) << error;
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.rgba[(2 * 6 + 3) * 4 + 0], 120);
    EXPECT_EQ(image.rgba[(2 * 6 + 3) * 4 + 1], 80);
}

TEST(SdlImageDecoderTest, RefusesWhatIsNotAPicture) {
    engine::SdlImageDecoder decoder;
    const std::string cases[] = {"", "plain text", pngOf(8, 8).substr(0, 40)};
    for (const std::string& data : cases) {
        engine::Image image;
        image.width = 3;
        std::string error;
        EXPECT_FALSE(decoder.decode(data, image, error)) << data.size();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.empty());
    }
}
