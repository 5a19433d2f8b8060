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
    // RGBA32 names the byte order in memory, red first, on any processor, so the loop can write
    // p[0] to p[3] directly. The caller owns the surface and must free it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stepped by pitch, not by w * 4, because a surface may pad its rows.
            Uint8* p = px + y * s->pitch + x * 4;
            // The cast wraps above 255, so column 7 gives 280 - 256 = 24. Tests that compare
            // pixels use a 6 x 4 picture, where the largest value is 5 * 40 = 200.
            p[0] = static_cast<Uint8>(x * 40);
            p[1] = static_cast<Uint8>(y * 40);
            p[2] = 200;
            // Column 0 is fully transparent but keeps its colour, which later shows whether
            // decoding leaves colour alone where alpha is 0.
            p[3] = static_cast<Uint8>(x == 0 ? 0 : 255 - y * 10);
        }
    return s;
}

// The bytes written by `save` into memory.
std::string saved(SDL_Surface* surface, const std::function<int(SDL_Surface*, SDL_RWops*)>& save) {
    // The buffer is a fixed 1 MiB, so a test picture has to fit in it once encoded. A failed save
    // gives an empty string.
    std::vector<char> buffer(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (save(surface, rw) != 0) {
        SDL_RWclose(rw);
        return "";
    }
    // The position after saving is the number of bytes written, and it must be read before
    // SDL_RWclose frees the stream.
    auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    return std::string(buffer.data(), size);
}

std::string pngOf(int w, int h) {
    SDL_Surface* s = patternSurface(w, h);
    // The final 0 tells the library to leave the stream open, since saved still needs its position
    // and closes it itself.
    std::string bytes = saved(s, [](SDL_Surface* x, SDL_RWops* rw) { return IMG_SavePNG_RW(x, rw, 0); });
    SDL_FreeSurface(s);
    return bytes;
}

std::string jpegOf(int w, int h) {
    SDL_Surface* s = patternSurface(w, h);
    // JPEG is lossy even at quality 90, so the tests compare only the size of these pictures, not
    // their pixels.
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

// Takes ints so that values such as 0xff can be listed without a narrowing error, then casts each
// one to a char.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// A 5 x 3 GIF: two-colour table, a graphic control extension, one image.
std::string smallGif() {
    // Bytes 6 to 9 hold the screen width and height, low byte first. Tests overwrite them to make
    // the screen smaller than the image, so their position must not move.
    return bytes({'G',  'I',  'F',  '8', '9', 'a', 5, 0, 3, 0, 0xf0, 0, 0,  // screen 5 x 3
                  0,    0,    0xff, 0,   0,   0,                            // colour table
                  0x21, 0xf9, 4,    0,   0,   0,   0, 0,                    // control
                  0x2c, 0,    0,    0,   0,   5,   0, 3, 0, 0, 2,    3, 0x84,
                  0x8f, 0x59, 0,    0x3b});  // image 5 x 3
}

}  // namespace

TEST(SdlImageDecoderTest, ReadsSizeFromHeadersOnly) {
    engine::SdlImageDecoder decoder;
    // The size bytes are 0x012c = 300 and 0x00c8 = 200. No image follows, so the screen size is
    // the answer.
    std::string gif = "GIF89a" + bytes({0x2c, 0x01, 0xc8, 0x00}) + std::string(20, '\0');
    // The 12-byte BMP header stores its sides in 16 bits: 0x0140 = 320 and 0x00f0 = 240.
    std::string bmpCore = "BM" + std::string(12, '\0') + bytes({12, 0, 0, 0, 0x40, 0x01, 0xf0, 0x00});
    // The height bytes are 0xfffffffb, which is -5 as a signed number. BMP uses the sign to mark
    // rows stored top first, so the expected height is 5.
    std::string bmpTopDown =
        "BM" + std::string(12, '\0') + bytes({40, 0, 0, 0, 7, 0, 0, 0, 0xfb, 0xff, 0xff, 0xff});
    std::string webpLossy = "RIFF" + std::string(4, '\0') + "WEBPVP8 " + std::string(7, '\0') +
                            bytes({0x9d, 0x01, 0x2a, 0x80, 0x02, 0xe0, 0x01});
    // Lossless: width-1 = 99 and height-1 = 49 packed into 14-bit fields.
    std::uint32_t packed = 99u | (49u << 14);
    std::string webpLossless = "RIFF" + std::string(4, '\0') + "WEBPVP8L" + std::string(4, '\0') +
                               bytes({0x2f, int(packed & 0xff), int((packed >> 8) & 0xff),
                                      int((packed >> 16) & 0xff), int((packed >> 24) & 0xff)});
    // The extended header stores each side minus one in 24 bits: 0x000fff + 1 = 4096 and 0x000437
    // + 1 = 1080.
    std::string webpExtended = "RIFF" + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0') +
                               bytes({0xff, 0x0f, 0x00, 0x37, 0x04, 0x00});
    std::string gifScreen1x1 = smallGif();
    gifScreen1x1[6] = 1, gifScreen1x1[7] = 0, gifScreen1x1[8] = 1, gifScreen1x1[9] = 0;
    // Screen 2 x 2 with a 4-colour table, a comment extension of two sub-blocks, then a 60000 x
    // 50000 image descriptor.
    std::string gifHugeImage = "GIF89a" + bytes({2, 0, 2, 0, 0x81, 0, 0}) + std::string(12, '\0') +
                               bytes({0x21, 0xfe, 3, 'a', 'b', 'c', 1, 'd', 0}) +
                               bytes({0x2c, 0, 0, 0, 0, 0x60, 0xea, 0x50, 0xc3, 0});
    std::string png = pngOf(37, 5);
    std::string pngHuge = png;
    // A PNG keeps its width in bytes 16 to 19, high byte first, so 00 01 00 00 is 65536. The
    // checksum is left as it was, and the size must still be read.
    pngHuge[16] = 0x00, pngHuge[17] = 0x01, pngHuge[18] = 0x00, pngHuge[19] = 0x00;  // 65536 wide

    struct Case {
        const char* name;
        std::string data;
        bool ok;
        int width, height;
    };
    // The refused rows include a PNG cut at 20 bytes, which has its width but not its height, and
    // a JPEG segment that claims 0x4000 bytes where almost none follow.
    const Case cases[] = {
        {"png", png, true, 37, 5},
        {"png declaring a huge width", pngHuge, true, 65536, 5},
        {"jpeg with segments before the frame", jpegOf(64, 48), true, 64, 48},
        {"bmp", bmpOf(9, 4), true, 9, 4},
        {"bmp core header", bmpCore, true, 320, 240},
        {"bmp stored top-down", bmpTopDown, true, 7, 5},
        {"gif", gif, true, 300, 200},
        {"gif whose first image is larger than its screen", gifScreen1x1, true, 5, 3},
        {"gif with a colour table and extensions before a huge image", gifHugeImage, true, 60000, 50000},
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
        // Starting at -1 makes a call that reports success without setting the size show up in the
        // comparison.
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
            // Red follows the column and green the row, so a mirrored or upside-down result fails
            // at once. PNG is lossless, which allows exact values.
            EXPECT_EQ(p[0], x * 40) << x << "," << y;
            EXPECT_EQ(p[1], y * 40) << x << "," << y;
            EXPECT_EQ(p[2], 200) << x << "," << y;
            EXPECT_EQ(p[3], x == 0 ? 0 : 255 - y * 10) << x << "," << y;
        }

    // The format comes from the content: a BMP decodes the same pixels (it keeps no alpha here).
    ASSERT_TRUE(decoder.decode(bmpOf(6, 4), image, error)) << error;
    EXPECT_EQ(image.width, 6);
    // Column 3 of row 2 is pixel 2 * 6 + 3 = 15, with red 3 * 40 = 120 and green 2 * 40 = 80. BMP
    // files often store rows bottom first, so this also checks their order.
    EXPECT_EQ(image.rgba[(2 * 6 + 3) * 4 + 0], 120);
    EXPECT_EQ(image.rgba[(2 * 6 + 3) * 4 + 1], 80);
}

TEST(SdlImageDecoderTest, RefusesWhatIsNotAPicture) {
    engine::SdlImageDecoder decoder;
    // The first 40 bytes of a PNG hold its whole 33-byte signature and header but not the picture
    // data, so this case has a readable size and must still fail to decode.
    const std::string cases[] = {"", "plain text", pngOf(8, 8).substr(0, 40)};
    for (const std::string& data : cases) {
        engine::Image image;
        // A leftover width is planted first, so a refused decode must still end with an empty
        // picture.
        image.width = 3;
        std::string error;
        EXPECT_FALSE(decoder.decode(data, image, error)) << data.size();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.empty());
    }
}

TEST(SdlImageDecoderTest, DecodesOnlyFormatsWhoseSizeItReadsFirst) {
    engine::SdlImageDecoder decoder;
    const std::string ppm = "P6\n2 2\n255\n" + std::string(12, '\x80');
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
        "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>";
    const std::string xpm = "/* XPM */\nstatic char *p[] = {\"2 2 1 1\", \"a c #ff0000\", \"aa\", \"aa\"};\n";
    // A few bytes that claim gigabytes once decoded.
    const std::string hugePpm = "P6\n60000 60000\n255\n" + std::string(3000, '\x80');
    const std::string hugeSvg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\"/>";
    for (const std::string& data : {ppm, svg, xpm, hugePpm, hugeSvg}) {
        int w = 0, h = 0;
        EXPECT_FALSE(decoder.readSize(data, w, h)) << data.substr(0, 12);
        engine::Image image;
        std::string error;
        EXPECT_FALSE(decoder.decode(data, image, error)) << data.substr(0, 12);
        EXPECT_EQ(error, "not a PNG, JPEG, GIF, BMP or WebP picture");
        EXPECT_TRUE(image.empty());
    }
    // What is decoded is never larger than what the header said, GIF's first image included.
    std::string gif = smallGif();
    // Setting the low bytes is enough, because 5 and 3 leave the high bytes at 0.
    gif[6] = 1, gif[8] = 1;  // a 1 x 1 screen round a 5 x 3 image
    for (const std::string& data : {gif, smallGif(), pngOf(9, 7), jpegOf(16, 8), bmpOf(3, 5)}) {
        int w = 0, h = 0;
        ASSERT_TRUE(decoder.readSize(data, w, h));
        engine::Image image;
        std::string error;
        ASSERT_TRUE(decoder.decode(data, image, error)) << error;
        // The check is "at most" because a GIF with a small screen may decode to less than
        // readSize reported. What matters is that the reported size is an upper bound, so a caller
        // can judge the memory needed before decoding.
        EXPECT_LE(image.width, w);
        EXPECT_LE(image.height, h);
    }
}
