// Text pictures with SDL_ttf: each line is rendered blended (anti-aliased) on its own and placed
// in one RGBA picture, left-aligned, centred or right-aligned within the widest line.
#include "engine/backend/sdl/sdl_font_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/byte_order.h"
#include "engine/core/log.h"
#include "engine/services/pictures/text_lines.h"

namespace engine {

namespace {

// Turns text into a single RGBA Image in two passes: render() first draws each line to its own
// surface to learn the widest, then copies them all into a picture of that size. Fonts come from
// font(), which keeps each opened file and size in fonts_ until the destructor closes them. The
// cache has no lock, so calls on one renderer must not overlap. findDefaultFont() only looks for a
// usable path and opens nothing.
bool isFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The bytes a TrueType or OpenType file (or each face of a collection) needs by its own table
// directory, or 0 when the header is not one of those. FreeType opens a file cut short and draws
// nothing for the glyphs past its end, so the table directory is what tells a truncated font.
std::uint64_t bytesTheTablesNeed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(64 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto directoryNeeds = [&head](std::uint64_t at) -> std::uint64_t {
        if (at + 12 > head.size()) return 0;
        const std::uint32_t tables = be16(&head[at + 4]);
        std::uint64_t needs = at + 12 + 16ull * tables;
        for (std::uint32_t i = 0; i < tables && at + 12 + 16ull * (i + 1) <= head.size(); ++i) {
            const unsigned char* record = &head[at + 12 + 16ull * i];
            needs = std::max<std::uint64_t>(needs, std::uint64_t(be32(record + 8)) + be32(record + 12));
        }
        return needs;
    };
    if (head.size() < 12) return 0;
    const std::uint32_t tag = be32(head.data());
    if (tag == 0x00010000u || tag == 0x4f54544fu /* OTTO */ || tag == 0x74727565u /* true */)
        return directoryNeeds(0);
    if (tag != 0x74746366u /* ttcf */) return 0;
    std::uint64_t needs = 0;
    const std::uint32_t faces = be32(&head[8]);
    for (std::uint32_t i = 0; i < faces && 12 + 4ull * (i + 1) <= head.size(); ++i)
        needs = std::max(needs, directoryNeeds(be32(&head[12 + 4ull * i])));
    return needs;
}

}  // namespace

// A failed start is only logged; fonts then fail to open and render() returns empty images.
SdlFontRenderer::SdlFontRenderer(std::string defaultFont) : defaultFont_(std::move(defaultFont)) {
    if (TTF_Init() != 0) logTagged(LogPriority::Error, "font", "SDL_ttf cannot start: %s", TTF_GetError());
}

// Fonts must be closed before TTF_Quit, which may shut the library they belong to. SDL_ttf counts
// its starts, so this gives back one.
SdlFontRenderer::~SdlFontRenderer() {
    for (auto& entry : fonts_)
        if (entry.second) TTF_CloseFont(entry.second);
    fonts_.clear();
    if (TTF_WasInit() > 0) TTF_Quit();
}

// The packaged font wins over the system ones. If none exists the packaged path is returned
// anyway, so the later failure to open names it in the log.
std::string SdlFontRenderer::findDefaultFont(const std::string& packageDir) {
    std::string packaged = packageDir;
    if (!packaged.empty() && packaged.back() != '/') packaged += '/';
    packaged += "fonts/default.ttf";
    const char* system[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    if (isFile(packaged)) return packaged;
    for (const char* path : system)
        if (isFile(path)) return path;
    return packaged;
}

TTF_Font* SdlFontRenderer::font(const std::string& file, int pointSize) {
    auto key = std::make_pair(file, pointSize);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    TTF_Font* opened = TTF_OpenFont(file.c_str(), pointSize);
    if (!opened) {
        logTagged(LogPriority::Warn, "font", "cannot open font %s: %s", file.c_str(), TTF_GetError());
    } else if (checkedFiles_.insert(file).second) {
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(file, ec);
        const std::uint64_t needs = bytesTheTablesNeed(file);
        if (!ec && needs > size)
            logTagged(LogPriority::Warn, "font",
                      "font %s is cut short (%llu bytes of the %llu its tables need): "
                      "text in it may not show",
                      file.c_str(), static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(needs));
    }
    fonts_.emplace(key, opened);
    return opened;
}

// The image stays empty for empty text, when no font opens, or when no line produced any width, as
// with text made only of newlines.
Image SdlFontRenderer::render(const std::string& fontFile, int pointSize, const std::string& text,
                              Color color, TextAlign align) {
    Image out;
    if (text.empty()) return out;
    // Clamped before the cache lookup, so sizes 1000 and 5000 share one entry.
    pointSize = std::clamp(pointSize, 1, 1000);
    TTF_Font* f = fontFile.empty() ? nullptr : font(fontFile, pointSize);
    if (!f) f = font(defaultFont_, pointSize);
    if (!f) return out;

    SDL_Color fg{color.r, color.g, color.b, color.a};
    // At least 1, because the line limit below divides by it.
    int skip = std::max(1, TTF_FontLineSkip(f));
    int glyphHeight = std::max(1, TTF_FontHeight(f));
    // Text from outside (titles from the score server) could ask for any size: the picture stays
    // within kMaxSide x kMaxSide, the lines and columns past it are left out.
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, (kMaxSide - glyphHeight) / skip + 1));
    std::vector<SDL_Surface*> lines;
    int width = 0;
    for (const std::string& line : splitLines(text)) {
        if (lines.size() == maxLines) {
            logTagged(LogPriority::Warn, "font", "text of more than %zu lines cut", maxLines);
            break;
        }
        SDL_Surface* rendered = nullptr;
        if (!line.empty()) {
            SDL_Surface* blended = TTF_RenderUTF8_Blended(f, line.c_str(), fg);
            if (blended) {
                // RGBA32 puts the bytes in r, g, b, a order on any host, so the copy below can
                // move 4 bytes at a time. If the conversion fails, the line is left blank.
                rendered = SDL_ConvertSurfaceFormat(blended, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(blended);
            }
        }
        if (rendered) width = std::max(width, rendered->w);
        // Null entries are kept because a line's index sets its vertical position.
        lines.push_back(rendered);
    }
    width = std::min(width, kMaxSide);
    // The last line needs its full glyph height, not just the skip: 3 lines with skip 20 and
    // height 24 take 2 * 20 + 24 = 64. The line limit reverses this: a side of 100 would allow
    // (100 - 24) / 20 + 1 = 4 lines, 84 high.
    int height = std::min(kMaxSide, skip * static_cast<int>(lines.size() - 1) + glyphHeight);
    if (width > 0) {
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SDL_Surface* s = lines[i];
            if (!s) continue;
            const int w = std::min(s->w, width);
            // In a picture 100 wide, a line of 60 starts at 0, 20 or 40. A line wider than the
            // picture starts at 0 and loses its right end, whatever the alignment.
            int x0 = align == TextAlign::Left ? 0 : align == TextAlign::Center ? (width - w) / 2 : width - w;
            int y0 = skip * static_cast<int>(i);
            SDL_LockSurface(s);
            for (int y = 0; y < s->h && y0 + y < height; ++y) {
                // Surface rows may be padded, so the source steps by pitch while the picture's
                // rows are packed. Where lines overlap, the pixel with the higher alpha stays, so
                // a clear pixel cannot erase a glyph above.
                const auto* src = static_cast<const std::uint8_t*>(s->pixels) + s->pitch * y;
                std::uint8_t* dst = out.rgba.data() + (static_cast<std::size_t>(y0 + y) * width + x0) * 4;
                // Lines may overlap by a few rows when a font's glyphs are taller than its line skip.
                for (int x = 0; x < w; ++x, src += 4, dst += 4)
                    if (src[3] > dst[3]) std::memcpy(dst, src, 4);
            }
            SDL_UnlockSurface(s);
        }
    }
    for (SDL_Surface* s : lines)
        if (s) SDL_FreeSurface(s);
    return out;
}

}  // namespace engine
