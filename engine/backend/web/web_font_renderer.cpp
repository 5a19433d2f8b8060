// stb_truetype over font files read whole: glyphs rasterised with their advances and kerning onto
// the line's baseline, coverage as the colour's alpha.
#include "engine/backend/web/web_font_renderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/pictures/text_lines.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine {

// Turns text into an RGBA picture. render() finds a face, scales its metrics to the point size,
// has each line rasterised into a coverage buffer of that line's own width, then places the lines
// in one image by alignment and colour. Faces are read on first use and kept in faces_ for later
// calls, failures included.
struct WebFontRenderer::Face {
    std::string bytes;
    // stb_truetype keeps a pointer into the font data instead of copying it, so `bytes` must not
    // change or move once this is initialised.
    stbtt_fontinfo info{};
};

namespace {

// Text from outside (titles from the score server) could ask for any size: the picture stays
// within this many pixels a side.
constexpr int kMaxSide = 4096;

// The code points of UTF-8 `text`; a malformed byte reads as U+FFFD.
std::vector<int> codePoints(const std::string& text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 marks a stray continuation or invalid byte.
        // For C3 A9: C3 >> 5 is 6, so length 2 and cp 3; A9 adds its low six bits, (3 << 6) | 0x29
        // = 0xE9.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        int cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a malformed sequence only one byte is skipped, so a valid character right behind
        // it is still read.
        i += ok ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

struct LineMetrics {
    float scale;
    int ascent;  // pixels above the baseline
    int height;  // of one line's glyphs
    int skip;    // from one baseline to the next
};

// Font units become pixels; stb_truetype gives descent as a negative number. With 2048 units per
// em at size 32 the scale is 1/64: ascent 1900 gives 30, descent -450 gives 8, so height is 38,
// while skip with no gap is 2350/64, rounded to 37.
LineMetrics metricsOf(const stbtt_fontinfo& info, int pointSize) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    LineMetrics m{};
    // A point is a pixel, as SDL_ttf sizes fonts at 72 dots per inch.
    m.scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pointSize));
    m.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * m.scale));
    const int below = static_cast<int>(std::ceil(static_cast<float>(-descent) * m.scale));
    m.height = std::max(1, m.ascent + below);
    // At least 1, because render() divides by it.
    m.skip = std::max(1, static_cast<int>(std::lround(static_cast<float>(ascent - descent + gap) * m.scale)));
    return m;
}

// The line's coverage (0 ... 255), `width` pixels wide and m.height high.
std::vector<std::uint8_t> renderLine(const stbtt_fontinfo& info, const LineMetrics& m,
                                     const std::vector<int>& text, int& width) {
    std::vector<int> glyphs;
    for (int cp : text) glyphs.push_back(stbtt_FindGlyphIndex(&info, cp));
    float pen = 0.0f;
    std::vector<float> at;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // Pen positions stay fractional, so rounding errors do not add up along the line.
        at.push_back(pen);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphs[i], &advance, &bearing);
        pen += static_cast<float>(advance) * m.scale;
        if (i + 1 < glyphs.size())
            pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&info, glyphs[i], glyphs[i + 1])) * m.scale;
    }
    // Glyphs beyond the cap are cut by the column check below.
    width = std::min(kMaxSide, static_cast<int>(std::ceil(pen)));
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(std::max(width, 0)) * m.height, 0);
    for (std::size_t i = 0; i < glyphs.size() && width > 0; ++i) {
        // The fraction goes to the rasteriser and the whole part to `left`: a pen at 12.75 draws
        // with shift 0.75 from column 12 + x0.
        const float shift = at[i] - std::floor(at[i]);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info, glyphs[i], m.scale, m.scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A blank such as a space has no pixels; it has already moved the pen.
        if (w <= 0 || h <= 0) continue;
        std::vector<std::uint8_t> glyph(static_cast<std::size_t>(w) * h);
        stbtt_MakeGlyphBitmapSubpixel(&info, glyph.data(), w, h, w, m.scale, m.scale, shift, 0.0f, glyphs[i]);
        // y0 counts down from the baseline, so it is negative above it: ascent 30 and y0 -22 start
        // the glyph at row 8.
        const int left = static_cast<int>(std::floor(at[i])) + x0, top = m.ascent + y0;
        for (int y = 0; y < h; ++y) {
            if (top + y < 0 || top + y >= m.height) continue;
            for (int x = 0; x < w; ++x) {
                if (left + x < 0 || left + x >= width) continue;
                std::uint8_t& dst = coverage[static_cast<std::size_t>(top + y) * width + left + x];
                // The larger value wins where neighbouring glyphs' boxes overlap, so one glyph's
                // empty corner cannot erase another's ink.
                dst = std::max(dst, glyph[static_cast<std::size_t>(y) * w + x]);
            }
        }
    }
    return coverage;
}

}  // namespace

WebFontRenderer::WebFontRenderer(std::string defaultFont) : defaultFont_(std::move(defaultFont)) {}
// Defined here because destroying faces_ needs the complete Face, which the header only declares.
WebFontRenderer::~WebFontRenderer() = default;

// A failed file is stored as null, so it is tried and logged once. Returned pointers stay valid
// while the renderer lives: entries are never erased.
const WebFontRenderer::Face* WebFontRenderer::face(const std::string& file) {
    auto found = faces_.find(file);
    if (found != faces_.end()) return found->second.get();
    auto opened = std::make_unique<Face>();
    std::ifstream in(file, std::ios::binary);
    opened->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*>(opened->bytes.data());
    const int offset = opened->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&opened->info, data, offset)) {
        logTagged(LogPriority::Warn, "font", "cannot open font %s", file.c_str());
        opened.reset();
    }
    return faces_.emplace(file, std::move(opened)).first->second.get();
}

// The image stays empty when the text is empty, no font opens or no line has any width.
Image WebFontRenderer::render(const std::string& fontFile, int pointSize, const std::string& text,
                              Color color, TextAlign align) {
    Image out;
    if (text.empty()) return out;
    pointSize = std::clamp(pointSize, 1, 1000);
    const Face* f = fontFile.empty() ? nullptr : face(fontFile);
    if (!f) f = face(defaultFont_);
    if (!f) return out;
    const LineMetrics m = metricsOf(f->info, pointSize);
    // With height 38 and skip 37 this is 4058 / 37 + 1 = 110 lines, 4071 pixels high; one more
    // would pass the cap.
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, (kMaxSide - m.height) / m.skip + 1));
    std::vector<std::vector<std::uint8_t>> lines;
    std::vector<int> widths;
    int width = 0;
    for (const std::string& line : splitLines(text)) {
        if (lines.size() == maxLines) {
            logTagged(LogPriority::Warn, "font", "text of more than %zu lines cut", maxLines);
            break;
        }
        int w = 0;
        // An empty line keeps its place with width 0, so the lines after it still move down.
        lines.push_back(line.empty() ? std::vector<std::uint8_t>()
                                     : renderLine(f->info, m, codePoints(line), w));
        widths.push_back(w);
        width = std::max(width, w);
    }
    if (width <= 0) return out;
    out.width = width;
    // The cap matters when a single line is already taller than kMaxSide.
    out.height = std::min(kMaxSide, m.skip * static_cast<int>(lines.size() - 1) + m.height);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int w = widths[i];
        // For a 60-pixel line in a 100-pixel picture, x0 is 0, 20 or 40.
        const int x0 = align == TextAlign::Left     ? 0
                       : align == TextAlign::Center ? (width - w) / 2
                                                    : width - w;
        const int y0 = m.skip * static_cast<int>(i);
        for (int y = 0; y < m.height && y0 + y < out.height; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t c = lines[i][static_cast<std::size_t>(y) * w + x];
                std::uint8_t* dst = &out.rgba[(static_cast<std::size_t>(y0 + y) * width + x0 + x) * 4];
                // Coverage 128 with colour alpha 200 gives 100; the colour itself is stored
                // unmultiplied.
                const auto alpha = static_cast<std::uint8_t>(c * color.a / 255);
                // Lines may overlap by a few rows when a font's glyphs are taller than its line skip.
                if (alpha > dst[3]) {
                    dst[0] = color.r;
                    dst[1] = color.g;
                    dst[2] = color.b;
                    dst[3] = alpha;
                }
            }
        }
    }
    return out;
}

}  // namespace engine
