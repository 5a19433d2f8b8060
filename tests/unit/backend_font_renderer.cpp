// The SDL_ttf text renderer: Chinese text, several lines with alignment, colour, font fallback, and
// a log line naming a font that is missing or cut short.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/backend/sdl/sdl_font_renderer.h"
#include "engine/core/log.h"

namespace {

using engine::Image;
using engine::TextAlign;

// Columns [first, last] that hold any ink in rows [top, bottom).
std::pair<int, int> inkColumns(const Image& image, int top, int bottom) {
    // A row band without ink leaves first at image.width and last at -1, so the pair comes back
    // with first greater than last. LinesStackAndAlign tests for that before it uses the columns.
    int first = image.width, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rgba[(y * image.width + x) * 4 + 3] > 64)
                first = std::min(first, x), last = std::max(last, x);
    // The alpha threshold of 64 keeps faint antialiased fringes from widening the range. Both
    // returned columns hold ink, so a single inked column gives first equal to last.
    return {first, last};
}

// Counts pixels through their alpha byte, at offsets 3, 7, 11 and so on. Unlike inkColumns, any
// alpha above zero counts, so soft edges are included.
int inkPixels(const Image& image) {
    int n = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) n += image.rgba[i] > 0;
    return n;
}

class SdlFontRendererTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no renderer state carries over from one
    // test to the next.
    engine::SdlFontRenderer fonts{engine::SdlFontRenderer::findDefaultFont(PIANO_ASSETS_DIR)};
};

TEST_F(SdlFontRendererTest, ChineseTextRendersInTheRequestedColour) {
    Image image = fonts.render("", 32, "你好，钢琴 85%", {200, 30, 40, 255}, TextAlign::Left);
    ASSERT_FALSE(image.empty()) << fonts.defaultFont();
    // The pixels are tightly packed, four bytes each with no row padding. The index arithmetic in
    // inkColumns depends on this.
    ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width) * image.height * 4);
    EXPECT_GT(image.width, 5 * 20);  // five wide glyphs, not boxes of nothing
    EXPECT_GE(image.height, 32);
    EXPECT_GT(inkPixels(image), 200);
    bool anyAntialiased = false;
    // Smoothing has to live in alpha alone. An edge pixel at half alpha must still read 200, 30,
    // 40 and not a darkened 100, 15, 20. Fully transparent pixels are skipped, so their colour is
    // left open.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] == 0) continue;
        EXPECT_EQ(image.rgba[i], 200);
        EXPECT_EQ(image.rgba[i + 1], 30);
        EXPECT_EQ(image.rgba[i + 2], 40);
        anyAntialiased |= image.rgba[i + 3] < 255;
        // One wrong pixel is enough; without the break a wrong colour would report a failure for
        // nearly every inked pixel.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(anyAntialiased);
}

TEST_F(SdlFontRendererTest, LinesStackAndAlign) {
    const std::string text = "一\n一二三四五";
    // The long line drawn alone gives the reference width and height for the two-line pictures
    // below.
    Image one = fonts.render("", 24, "一二三四五", {0, 0, 0, 255}, TextAlign::Left);
    ASSERT_FALSE(one.empty());
    struct Case {
        TextAlign align;
        const char* name;
    };
    for (Case c : {Case{TextAlign::Left, "left"}, Case{TextAlign::Center, "centre"},
                   Case{TextAlign::Right, "right"}}) {
        Image two = fonts.render("", 24, text, {0, 0, 0, 255}, c.align);
        ASSERT_FALSE(two.empty()) << c.name;
        // The widest line sets the picture's width, so the short line above it adds nothing.
        EXPECT_EQ(two.width, one.width) << c.name;
        EXPECT_GT(two.height, one.height * 3 / 2) << c.name;
        // The band must end above the second line, whose ink spans the full width and would hide
        // the alignment. It reaches a little past half a line because the only glyph here is a
        // horizontal stroke near mid-height.
        auto [first, last] = inkColumns(two, 0, one.height / 2 + 4);  // the short first line
        ASSERT_LE(first, last) << c.name;
        // With five glyphs of about 24 pixels the width is near 120. The single glyph then covers
        // about 0 to 24, 48 to 72 or 96 to 120, against limits of 40, 60 plus or minus 12, and 80.
        int middle = (first + last) / 2;
        if (c.align == TextAlign::Left) {
            EXPECT_LT(last, two.width / 3) << c.name;
        } else if (c.align == TextAlign::Center) {
            EXPECT_NEAR(middle, two.width / 2, two.width / 10) << c.name;
        } else {
            EXPECT_GT(first, two.width * 2 / 3) << c.name;
        }
    }
}

TEST_F(SdlFontRendererTest, MissingFontFallsBackAndEmptyTextIsEmpty) {
    Image fallback = fonts.render("/nonexistent/font.ttf", 20, "abc", {255, 255, 255, 255}, TextAlign::Left);
    Image normal = fonts.render("", 20, "abc", {255, 255, 255, 255}, TextAlign::Left);
    EXPECT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.width, normal.width);
    // Equal bytes, not just equal width, show that the fallback draws with the default font
    // itself.
    EXPECT_EQ(fallback.rgba, normal.rgba);
    EXPECT_TRUE(fonts.render("", 20, "", {255, 255, 255, 255}, TextAlign::Left).empty());
    EXPECT_TRUE(fonts.render("", 20, "\n\n", {255, 255, 255, 255}, TextAlign::Left).empty());
    // Broken UTF-8 and absurd sizes give a defined result, never a crash.
    fonts.render("", 0, "\xff\xfe\xc3", {255, 255, 255, 255}, TextAlign::Center);
    // Neither result is checked; these two calls pass by returning. Bytes ff and fe never occur in
    // UTF-8, and c3 lacks its second byte.
    fonts.render("", -5, "x", {255, 255, 255, 255}, TextAlign::Right);
}

}  // namespace

namespace {

// A font that cannot be used says so in the log, naming the file: one that is not there (text
// falls back to the default font) and one cut short, which SDL_ttf opens but draws nothing past
// its end with.
TEST_F(SdlFontRendererTest, AMissingOrTruncatedFontIsLoggedByName) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::string dir = ::testing::TempDir() + "fonts-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string missing = dir + "/missing.ttf", truncated = dir + "/truncated.ttf";
    {
        std::ifstream whole(fonts.defaultFont(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(whole), {});
        // Stops the test if the font could not be read, since half of nothing would be an empty
        // file and not a cut font.
        ASSERT_GT(bytes.size(), 100000u);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the renderer opens it.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const std::string& file : {missing, truncated}) {
        SCOPED_TRACE(file);
        // A new log for each file, so the warning about the first cannot satisfy the checks for
        // the second.
        engine::Log log;
        engine::setDefaultLog(&log);
        fonts.render(file, 20, "歌曲 abc", {255, 255, 255, 255}, TextAlign::Left);
        // The default log points at a local object and must be cleared before that object goes out
        // of scope at the end of the pass.
        engine::setDefaultLog(nullptr);
        EXPECT_NE(log.lines().find("W/font: "), std::string::npos) << log.lines();
        EXPECT_NE(log.lines().find(file), std::string::npos) << log.lines();
    }
    // The control case: the same text in the whole font must log no font warning, which ties the
    // warnings above to the two bad files.
    engine::Log quiet;
    engine::setDefaultLog(&quiet);
    fonts.render("", 20, "歌曲 abc", {255, 255, 255, 255}, TextAlign::Left);
    engine::setDefaultLog(nullptr);
    EXPECT_EQ(quiet.lines().find("W/font"), std::string::npos) << "the package's own font is whole";
    std::filesystem::remove_all(dir);
}

TEST_F(SdlFontRendererTest, OutsizedTextStaysWithinTheLargestPicture) {
    const int limit = engine::SdlFontRenderer::kMaxSide;
    // The first text strains the height and the second the width, so each side's limit is tried
    // separately.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {{"many lines",
                  [] {
                      std::string lines;
                      for (int i = 0; i < 20000; ++i) lines += "x\n";
                      return lines;
                  }()},
                 {"one very long line", std::string(3000, 'W')}};
    for (const Case& c : cases) {
        for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
            Image image = fonts.render("", 40, c.text, {0, 0, 0, 255}, align);
            // Text that is too large must be cut to fit, not refused, and the buffer must match
            // the reduced size.
            ASSERT_FALSE(image.empty()) << c.what;
            EXPECT_LE(image.width, limit) << c.what;
            EXPECT_LE(image.height, limit) << c.what;
            EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width) * image.height * 4) << c.what;
        }
    }
}

}  // namespace
