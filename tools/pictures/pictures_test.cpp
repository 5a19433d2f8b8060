// Checks the picture and font package that make_pictures.py writes into assets/: every picture a
// screen names is there and decodes, the sizes the screens' scales rely on hold, and the fonts open
// with SDL_ttf and carry the glyphs the screens draw.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/pictures/atlas_plist.h"

namespace {

const std::string kAssets = PIANO_ASSETS_DIR "/";

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Decoded as 8-bit RGBA so pixels can be read the same way whatever the file holds.
Surface loadRgba(const std::string& name) {
    Surface raw(IMG_Load((kAssets + name).c_str()));
    if (!raw) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

Uint8 alphaAt(SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    return row[x * 4 + 3];
}

class PictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG); }
    static void TearDownTestSuite() { IMG_Quit(); }
};

// Every picture file the screens name: the 27 the splash preloads (it waits for all of them), the
// splash and menu pictures, and those of the song list, play scene, result screen, keyboards, score
// library and drum kit.
// clang-format off
const char* const kScreenPictures[] = {
    // preloaded by the splash
    "drop_note_b.png", "drop.png", "BingGo_1.png", "BingGo_2.png", "BingGo_3.png", "BingGo_4.png",
    "chushigood.png", "WhiteDropBg.png", "back.png", "black_down.png", "black_up.png", "white_down.png",
    "white_up.png", "start.png", "start1.png", "drop1.png", "drop1b.png", "drop2.png", "drop2b.png",
    "drop3.png", "drop4.png", "drop4b.png", "drop5.png", "drop5b.png", "drop6.png", "drop6b.png", "drop7.png",
    // splash and main menu
    "splash.png", "xuanzhuan1.png", "back_ground.png", "chaungguanmodel.png", "jiaocheng.png",
    "sharemodel.png", "tanzoumodel.png", "jianpumodel.png", "studymodel.png", "jiaocheng1.png",
    // song list
    "wutai.png", "toulan.png", "musicnamebg.png", "back2.png", "back22.png", "MusicListBg.png", "BtnPanelBg.png",
    "fenleibtn1.png", "fenleibtn2.png", "fenleibtn3.png", "fenleibtn4.png", "fenleibtn5.png", "fenleibtn6.png", "cell.png",
    "lock_red.png",
    // play scene
    "back_ground_b.png", "start_top.png", "Keytiao.png", "boom.png",
    "pause.png", "resume.png", "pause_shade.png", "pause_panel.png", "progress_track.png", "progress_fill.png",
    "progress_head.png", "miss_mark.png", "key_flash.png", "key_flash_black.png", "key_badge.png",
    "count_ready.png", "count_3.png", "count_2.png", "count_1.png", "count_go.png",
    // result screen
    "pop_background.png", "nice.png", "pop_ge_ming.png", "perfect.png", "miss.png", "c.png", "Ratings_4.png",
    "Ratings_5.png", "Ratings_6.png", "Ratings_7.png", "restart.png", "xuanyao.png", "rexuan.png",
    // keyboard panel
    "qintiao.png", "lan.png", "danzi.png", "hong.png", "huang.png", "hui.png", "qing.png", "lv.png",
    "navigator_bg.png", "scrollbar.png", "sliderPoint.png", "left_arrow_up.png", "left_arrow.png",
    "r_arrow_up.png", "r_arrow_down.png", "f_arrow_up.png", "f_arrow_down.png", "ff_arrow_up.png",
    "ff_arrow_down.png",
    // score library
    "bg1.png", "chakanliebiao.png",
    // drum kit
    "openhhl.png", "closehhl.png", "kick1.png", "kick2.png", "snare.png", "tom1.png", "tom2.png", "tom3.png",
    "floorr.png", "crash1.png", "splash1.png", "crash2.png", "ride.png",
};
// clang-format on

TEST_F(PictureTest, EveryPictureTheScreensNameDecodes) {
    for (const char* name : kScreenPictures) {
        Surface s = loadRgba(name);
        EXPECT_TRUE(s) << name << ": " << IMG_GetError();
        if (s) {
            EXPECT_GT(s->w * s->h, 0) << name;
        }
    }
}

// Sizes that follow from the scales and anchors the screens apply.
TEST_F(PictureTest, SizesFitTheScreensScales) {
    struct Case {
        const char* name;
        int w, h;
        const char* why;
    };
    const Case cases[] = {
        {"back_ground.png", 800, 480, "scaled 1.6 x 1.5 to fill the canvas"},
        {"splash.png", 1280, 720, "the whole canvas"},
        {"jiaocheng1.png", 1280, 720, "its back button is placed in its own coordinates"},
        {"white_up.png", 58, 230, "128 apart at x 2.2, 150 apart at x 2.55"},
        {"white_down.png", 58, 230, "also the glide mark over a white key"},
        {"black_up.png", 110, 337, "key centred at x 55 lands on the white-key boundary"},
        {"black_down.png", 110, 337, "same geometry as black_up.png"},
    };
    for (const Case& c : cases) {
        Surface s = loadRgba(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->w, c.w) << c.name << " (" << c.why << ")";
        EXPECT_EQ(s->h, c.h) << c.name << " (" << c.why << ")";
    }
}

// The drum kit scales "chushigood.png" by 20 as the ride's bell zone: a 60-pixel picture would make
// a 1200-point zone that swallows the taps of most pads.
TEST_F(PictureTest, BellZonePictureStaysSmall) {
    Surface s = loadRgba("chushigood.png");
    ASSERT_TRUE(s);
    EXPECT_LE(s->w * 20, 100);
    EXPECT_LE(s->h * 20, 100);
}

// The keyboard strip's picture is centred on the strip's position while the keys hang from its
// lower-left corner: it must stay a point, or every key shifts by half its size.
TEST_F(PictureTest, KeyStripPictureIsAPoint) {
    Surface s = loadRgba("qintiao.png");
    ASSERT_TRUE(s);
    EXPECT_LE(s->w, 1);
    EXPECT_LE(s->h, 1);
}

// "back_ground_b.png" is centred 136 (play scene) or 100 (keyboards, score viewer) above the canvas
// middle and drawn over "start_top.png", 200 above it: it must reach the canvas bottom, and its rows
// over the top bar must be clear or they hide it.
TEST_F(PictureTest, PlayBackgroundReachesTheBottomAndLeavesTheTopBarVisible) {
    Surface bg = loadRgba("back_ground_b.png");
    Surface bar = loadRgba("start_top.png");
    ASSERT_TRUE(bg && bar);
    EXPECT_EQ(bg->w, 1280);
    EXPECT_EQ(bar->w * 1.6, 1280.0);
    SDL_LockSurface(bg.get());
    for (float centreY : {496.0f, 460.0f}) {
        EXPECT_LE(centreY - bg->h / 2.0f, 0.0f) << "background centred at " << centreY;
        // Rows of the background above the top bar's lower edge, less a margin for its shadow.
        const float barBottom = centreY + 200 - bar->h / 2.0f;
        const int clearRows = static_cast<int>(bg->h / 2.0f - (barBottom - centreY)) - 10;
        for (int y = 0; y < clearRows; ++y) {
            for (int x = 0; x < bg->w; x += 64) ASSERT_EQ(alphaAt(bg.get(), x, y), 0) << x << "," << y;
        }
    }
    for (int x = 0; x < bg->w; x += 64) EXPECT_EQ(alphaAt(bg.get(), x, bg->h - 1), 255) << x;
    SDL_UnlockSurface(bg.get());
}

// The hit burst: frames "01.png" ... "06.png" of "boom.plist", read by the engine's atlas reader,
// all inside the atlas picture the plist names.
TEST_F(PictureTest, BurstAtlasHasSixFramesInsideItsPicture) {
    std::ifstream in(kAssets + "boom.plist", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const engine::Atlas atlas = engine::parseAtlasPlist(xml);
    ASSERT_EQ(atlas.textureFile, "boom.png");
    Surface sheet = loadRgba(atlas.textureFile);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(atlas.frames.size(), 6u);
    for (int k = 1; k <= 6; ++k) {
        const std::string name = "0" + std::to_string(k) + ".png";
        auto it = std::find_if(atlas.frames.begin(), atlas.frames.end(),
                               [&](const engine::AtlasFrame& f) { return f.name == name; });
        ASSERT_NE(it, atlas.frames.end()) << name;
        EXPECT_FALSE(it->rotated) << name;
        EXPECT_GT(it->rect.width(), 0) << name;
        EXPECT_GE(it->rect.x0, 0) << name;
        EXPECT_GE(it->rect.y0, 0) << name;
        EXPECT_LE(it->rect.x1, sheet->w) << name;
        EXPECT_LE(it->rect.y1, sheet->h) << name;
        EXPECT_EQ(it->sourceSize.width, it->rect.width()) << name;
    }
}

// Black keys: the visible key fills x 24..85 from top to bottom, the margins are clear, so the key
// sits on the white-key boundary at both x scales (1.1 and 1.4).
TEST_F(PictureTest, BlackKeysAreCentredWithClearMargins) {
    for (const char* name : {"black_up.png", "black_down.png"}) {
        Surface s = loadRgba(name);
        ASSERT_TRUE(s) << name;
        SDL_LockSurface(s.get());
        for (int y = 0; y < s->h; ++y) {
            for (int x : {0, 10, 20, 90, 100, 109}) {
                ASSERT_EQ(alphaAt(s.get(), x, y), 0) << name << " margin at " << x << "," << y;
            }
            ASSERT_EQ(alphaAt(s.get(), 55, y), 255) << name << " key column at row " << y;
        }
        for (int x = 30; x <= 80; ++x) EXPECT_EQ(alphaAt(s.get(), x, s->h / 2), 255) << name << " x " << x;
        SDL_UnlockSurface(s.get());
    }
}

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TTF_Init(); }
    static void TearDownTestSuite() { TTF_Quit(); }

    struct FontClose {
        void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
    };
    using Font = std::unique_ptr<TTF_Font, FontClose>;

    static Font open(const std::string& name) { return Font(TTF_OpenFont((kAssets + name).c_str(), 30)); }

    // The code points of a UTF-8 string.
    static std::vector<Uint32> codePoints(const std::string& s) {
        std::vector<Uint32> out;
        for (std::size_t i = 0; i < s.size();) {
            unsigned char c = s[i];
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Uint32 cp = n == 1 ? c : c & (0x3F >> (n - 1));
            for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            out.push_back(cp);
            i += n;
        }
        return out;
    }

    static void expectGlyphs(TTF_Font* f, const std::string& name, const std::string& s) {
        for (Uint32 cp : codePoints(s))
            EXPECT_NE(TTF_GlyphIsProvided32(f, cp), 0) << name << " lacks U+" << std::hex << cp;
    }
};

TEST_F(FontTest, FontsOpenUnderEveryNameTheScreensUse) {
    struct Case {
        const char* file;
        const char* text;  // what the screens draw with it
    };
    const Case cases[] = {
        {"fonts/default.ttf", "歌曲得分:0123456789 快乐钢琴小星星 Happy lv"},
        {"Marker Felt.ttf", "C1D2E3F4G5A6B7C8 lv 0123456789"},
        {"fonts/Marker Felt.ttf", "C1D2E3F4G5A6B7C8 lv 0123456789"},
    };
    for (const Case& c : cases) {
        Font f = open(c.file);
        ASSERT_TRUE(f) << c.file << ": " << TTF_GetError();
        expectGlyphs(f.get(), c.file, c.text);
        SDL_Surface* s = TTF_RenderUTF8_Blended(f.get(), c.text, SDL_Color{0, 0, 0, 255});
        ASSERT_NE(s, nullptr) << c.file;
        EXPECT_GT(s->w, 100) << c.file;
        SDL_FreeSurface(s);
    }
}

}  // namespace
