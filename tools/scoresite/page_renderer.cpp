// Page drawing on SDL surfaces: text from SDL_ttf, lines as filled rectangles, dots and ties as
// anti-aliased discs. Everything is placed in pixels of the 2560 x 610 page.
#include "tools/scoresite/page_renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace scoresite {

namespace {

// Leaves 2560 - 2 * 90 = 2380 pixels between the margins for the bars of a row.
constexpr int kMargin = 90;
constexpr int kUsable = kPageWidth - 2 * kMargin;
// Blank space on each side of a bar's cells, so a bar costs 52 pixels before any cell is counted.
constexpr int kBarPad = 26;
constexpr int kDashWidth = 100;
constexpr int kDotExtra = 26;
constexpr int kAccidentalExtra = 24;
// The taller row makes room for the syllables, which are centred 172 pixels below the row's top.
constexpr int kRowHeight = 160, kRowHeightLyrics = 205;
// Added before rounding down to a beat group, so that a start such as 0.9999999 from summed
// fractions counts as 1 and not as part of the beat before.
constexpr double kEps = 1e-6;
// A row may be drawn this much narrower than its natural width, rather than start another row.
constexpr double kSqueeze = 0.88;
// A short score's single row is not spread wider than this.
constexpr double kMaxStretch = 1.6;

// Text, rectangles and discs all use this ink, and discs blend the existing pixel towards it.
const SDL_Color kInk{34, 30, 28, 255};
const SDL_Color kPaper{255, 253, 247, 255};

// Shorter notes take less room. The clamp lets a cell with more than three underlines share the
// narrowest width instead of reading past the table.
int baseWidth(const Cell& cell) {
    if (cell.kind == Cell::Kind::Dash) return kDashWidth;
    static const int widths[4] = {100, 78, 64, 56};
    return widths[std::clamp(cell.underlines, 0, 3)];
}

// Natural width before stretching. A dotted eighth with a sharp takes 78 + 26 + 24 = 128 pixels.
// The accidental's share lies left of the digit and the dot's share right of it, which render()
// relies on when it finds the digit's centre.
int cellWidth(const Cell& cell) {
    return baseWidth(cell) + (cell.dotted ? kDotExtra : 0) + (cell.accidental ? kAccidentalExtra : 0);
}

// Both layout() and render() measure bars with this, so the rows chosen by one fit when drawn by
// the other. Four plain quarter notes give 52 + 400 = 452.
int barWidth(const Bar& bar) {
    int w = 2 * kBarPad;
    for (const Cell& cell : bar.cells) w += cellWidth(cell);
    return w;
}

// Looks at the whole score, so one syllable anywhere gives every page the taller rows and the
// spacing stays even.
bool hasLyrics(const Jianpu& score) {
    for (const Bar& bar : score.bars)
        for (const Cell& cell : bar.cells)
            if (!cell.lyric.empty()) return true;
    return false;
}

Uint32 mapColor(SDL_Surface* s, SDL_Color c) {
    return SDL_MapRGB(s->format, c.r, c.g, c.b);
}

// x1 and y1 are exclusive. Reversed edges become a zero size and draw nothing.
void fillRect(SDL_Surface* s, int x0, int y0, int x1, int y1) {
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_FillRect(s, &r, mapColor(s, kInk));
}

// Blends ink into the pixels of the box x0..x1, y0..y1 (inclusive, clipped to the page) by
// `cover(x, y)`, the share of the pixel (its centre at x + 0.5, y + 0.5) a shape covers, 0 to 1.
template <class Cover>
void paint(SDL_Surface* s, int x0, int y0, int x1, int y1, Cover cover) {
    SDL_LockSurface(s);
    for (int y = std::max(0, y0); y <= std::min(s->h - 1, y1); ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = std::max(0, x0); x <= std::min(s->w - 1, x1); ++x) {
            const double a = cover(x, y);
            if (a <= 0) continue;
            Uint32* px = reinterpret_cast<Uint32*>(row) + x;
            Uint8 pr, pg, pb;
            SDL_GetRGB(*px, s->format, &pr, &pg, &pb);
            auto mix = [a](Uint8 from, Uint8 to) {
                return static_cast<Uint8>(std::lround(from + (to - from) * a));
            };
            *px = SDL_MapRGB(s->format, mix(pr, kInk.r), mix(pg, kInk.g), mix(pb, kInk.b));
        }
    }
    SDL_UnlockSurface(s);
}

// An anti-aliased disc of radius `r` centred at (cx, cy).
void disc(SDL_Surface* s, double cx, double cy, double r) {
    int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    paint(s, x0, y0, x1, y1, [&](int x, int y) {
        return std::clamp(0.5 - (std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r), 0.0, 1.0);
    });
}

// A filled (or, `hollow`, outlined) ellipse of half-axes a and b, turned by `angle` radians.
void ellipse(SDL_Surface* s, double cx, double cy, double a, double b, double angle, bool hollow) {
    const double c = std::cos(angle), sn = std::sin(angle), r = std::max(a, b) + 2;
    paint(s, static_cast<int>(cx - r), static_cast<int>(cy - r), static_cast<int>(cx + r),
          static_cast<int>(cy + r), [&](int x, int y) {
              const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
              const double u = dx * c + dy * sn, v = -dx * sn + dy * c;
              // Distance to the outline, in pixels, near enough for an edge one pixel wide.
              const double d = (std::sqrt(u * u / (a * a) + v * v / (b * b)) - 1) * std::min(a, b);
              const double inside = std::clamp(0.5 - d, 0.0, 1.0);
              return hollow ? std::min(inside, std::clamp(d + 3.5, 0.0, 1.0)) : inside;
          });
}

// The note the tempo counts (a half, quarter, eighth or sixteenth: head, stem and flags), its head
// centred at (x, y). Returns the x just right of it.
int beatNote(SDL_Surface* s, int x, int y, int unit) {
    const double a = 12, b = 8.5;
    ellipse(s, x, y, a, b, -0.35, unit <= 2);
    const int stemX = x + 10;
    fillRect(s, stemX, y - 42, stemX + 3, y - 2);
    for (int flag = 0; flag < (unit >= 16 ? 2 : unit >= 8 ? 1 : 0); ++flag) {
        const int top = y - 42 + 11 * flag;
        for (int k = 0; k < 16; ++k) fillRect(s, stemX + 2 + k, top + k, stemX + 5 + k, top + k + 4);
    }
    return stemX + (unit >= 8 ? 24 : 8);
}

// A tie: a thin arc over the digits from x0 to x1, its ends at y.
void tie(SDL_Surface* s, double x0, double x1, double y) {
    // The arc gets higher with its span but stops at 22 pixels: a span of 100 rises 14, and the
    // limit is reached at about 233.
    double rise = std::min(22.0, 8.0 + (x1 - x0) * 0.06);
    // About one disc every two pixels, close enough for neighbours to overlap and read as a line.
    // Short arcs still get at least eight steps.
    int steps = std::max(8, static_cast<int>((x1 - x0) / 2));
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        double thickness = 1.3 + 1.2 * std::sin(t * M_PI);
        // 4t(1 - t) is 0 at both ends and 1 in the middle, so the curve is a parabola whose top is
        // `rise` above y. The sine makes it thickest there too.
        disc(s, x0 + (x1 - x0) * t, y - rise * 4 * t * (1 - t), thickness);
    }
}

}  // namespace

struct PageRenderer::Fonts {
    TTF_Font* digit = nullptr;
    TTF_Font* small = nullptr;
    TTF_Font* lyric = nullptr;
    TTF_Font* title = nullptr;
    TTF_Font* header = nullptr;
    // Owns the rendered surfaces. Pointers handed out by text() are borrowed and must not be freed
    // by callers.
    std::map<std::pair<TTF_Font*, std::string>, SDL_Surface*> cache;
    int digitInkTop = 0, digitInkBottom = 0;  // of "8", from the rendered surface's top

    // Fonts may be null here, because the constructor can stop after only some of them opened.
    ~Fonts() {
        for (auto& [key, surface] : cache) SDL_FreeSurface(surface);
        for (TTF_Font* f : {digit, small, lyric, title, header})
            if (f) TTF_CloseFont(f);
    }

    SDL_Surface* text(TTF_Font* font, const std::string& s) {
        auto key = std::make_pair(font, s);
        auto found = cache.find(key);
        if (found != cache.end()) return found->second;
        // A failed render is stored as null as well, so it is not tried again, and callers must
        // check the result.
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, s.c_str(), kInk);
        cache[key] = surface;
        return surface;
    }

    // Draws `s` with its ink box centred on (cx, cy) (digits), or its line box (other text).
    void put(SDL_Surface* page, TTF_Font* font, const std::string& s, int cx, int cy, bool inkCentred,
             int anchorX = 0) {
        SDL_Surface* t = text(font, s);
        if (!t) return;
        // Every digit is placed by the ink of "8", not its own, so all digits of a row share one
        // baseline.
        int top = inkCentred ? cy - (digitInkTop + digitInkBottom) / 2 : cy - t->h / 2;
        // anchorX chooses what cx means: 0 is the text's centre, negative its left edge, positive
        // its right edge.
        int left = anchorX == 0 ? cx - t->w / 2 : anchorX < 0 ? cx : cx - t->w;
        SDL_Rect at{left, top, t->w, t->h};
        SDL_BlitSurface(t, nullptr, page, &at);
    }
};

// Failures leave a message in error_ and ok_ false instead of throwing; ok_ is set last, once all
// fonts and the digit measurements are ready.
PageRenderer::PageRenderer(const std::string& fontFile) : fonts_(std::make_unique<Fonts>()) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error_ = std::string("SDL_ttf cannot start: ") + TTF_GetError();
        return;
    }
    Fonts& f = *fonts_;
    f.digit = TTF_OpenFont(fontFile.c_str(), 66);
    f.small = TTF_OpenFont(fontFile.c_str(), 38);
    f.lyric = TTF_OpenFont(fontFile.c_str(), 40);
    f.title = TTF_OpenFont(fontFile.c_str(), 60);
    f.header = TTF_OpenFont(fontFile.c_str(), 34);
    if (!f.digit || !f.small || !f.lyric || !f.title || !f.header) {
        error_ = "cannot open the font " + fontFile + ": " + TTF_GetError();
        return;
    }
    int minx, maxx, miny, maxy, advance;
    TTF_GlyphMetrics(f.digit, '8', &minx, &maxx, &miny, &maxy, &advance);
    int ascent = TTF_FontAscent(f.digit);
    // Glyph metrics count upwards from the baseline, while surfaces count down from the top, where
    // the baseline lies at the ascent. With an ascent of 60 and a maxy of 48, the ink would start
    // 12 pixels down.
    f.digitInkTop = ascent - maxy;
    f.digitInkBottom = ascent - miny;
    ok_ = true;
}

// Defined here because unique_ptr can delete Fonts only where the struct is complete.
PageRenderer::~PageRenderer() = default;

Layout PageRenderer::layout(const Jianpu& score) {
    // As few rows as hold the bars (squeezed to at most kSqueeze of their width), with the bars
    // shared out so that the widest row is as narrow as it can be: no row is left with a bar or
    // two at the end of a score.
    const int n = static_cast<int>(score.bars.size());
    Layout result;
    // An empty score has no rows, and so pages() gives 0.
    if (n == 0) return result;
    std::vector<long> prefix(n + 1, 0);
    // Running totals, so the width of bars a to b - 1 is prefix[b] - prefix[a] without another
    // loop.
    for (int b = 0; b < n; ++b) prefix[b + 1] = prefix[b] + barWidth(score.bars[b]);
    // 2380 / 0.88, so a natural width of up to 2704 pixels is accepted and squeezed when drawn.
    const long fits = static_cast<long>(kUsable / kSqueeze);
    for (int rows = 1; rows <= n; ++rows) {
        // widest[r][b]: the narrowest widest row when the first b bars make r rows.
        const long none = std::numeric_limits<long>::max();
        std::vector<std::vector<long>> widest(rows + 1, std::vector<long>(n + 1, none));
        std::vector<std::vector<int>> cut(rows + 1, std::vector<int>(n + 1, 0));
        widest[0][0] = 0;
        for (int r = 1; r <= rows; ++r) {
            // Each row needs at least one bar, so r rows cover at least r bars, and the last row
            // starts no earlier than bar r - 1.
            for (int b = r; b <= n; ++b) {
                for (int a = r - 1; a < b; ++a) {
                    if (widest[r - 1][a] == none) continue;
                    long w = std::max(widest[r - 1][a], prefix[b] - prefix[a]);
                    // `cut` remembers where the last row starts. Equal results keep the earliest
                    // cut: three bars of 1000 in two rows split as one and two, not two and one.
                    if (w < widest[r][b]) widest[r][b] = w, cut[r][b] = a;
                }
            }
        }
        // With one bar per row nothing can be split further, so that layout is taken even if a bar
        // is too wide; render() then squeezes it beyond kSqueeze.
        if (widest[rows][n] > fits && rows < n) continue;
        std::vector<std::vector<int>> reversed;
        // The cuts lead from the last row back to the first, so the rows are collected backwards
        // and turned round afterwards.
        for (int r = rows, b = n; r > 0; --r) {
            int a = cut[r][b];
            std::vector<int> row;
            for (int k = a; k < b; ++k) row.push_back(k);
            reversed.push_back(row);
            b = a;
        }
        result.rows.assign(reversed.rbegin(), reversed.rend());
        return result;
    }
    return result;
}

SDL_Surface* PageRenderer::render(const Jianpu& score, const Layout& layout, int page,
                                  std::vector<CellBox>* boxes) {
    Fonts& f = *fonts_;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, kPageHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, mapColor(s, kPaper));

    // Header: the title on the first page, a smaller title with the page number after; the key,
    // the metre and the tempo on every page, so that any page can be played from alone.
    int regionTop, keyLineY;
    if (page == 0) {
        f.put(s, f.title, score.title, kPageWidth / 2, 56, false);
        keyLineY = 128;
        regionTop = 150;
    } else {
        f.put(s, f.header,
              score.title + "  (" + std::to_string(page + 1) + "/" + std::to_string(layout.pages()) + ")",
              kPageWidth / 2, 38, false);
        keyLineY = 46;
        regionTop = 80;
    }
    const std::string keyLine = score.keyText + "   " + score.meterText;
    f.put(s, f.small, keyLine, kMargin, keyLineY, false, -1);
    if (!score.tempoText.empty()) {
        SDL_Surface* keyText = f.text(f.small, keyLine);
        const int noteX = kMargin + (keyText ? keyText->w : 0) + 56;
        const int after = beatNote(s, noteX, keyLineY + 8, score.beatUnit);
        f.put(s, f.small, "= " + score.tempoText, after + 6, keyLineY, false, -1);
    }
    bool lyrics = hasLyrics(score);
    int rowHeight = lyrics ? kRowHeightLyrics : kRowHeight;
    int gap = std::max(0, (kPageHeight - 10 - regionTop - kRowsPerPage * rowHeight) / (kRowsPerPage + 1));
    int inkHalf = (f.digitInkBottom - f.digitInkTop) / 2;

    for (int r = 0; r < kRowsPerPage; ++r) {
        int rowIndex = page * kRowsPerPage + r;
        if (rowIndex >= static_cast<int>(layout.rows.size())) break;
        const std::vector<int>& bars = layout.rows[rowIndex];
        int rowTop = regionTop + gap * (r + 1) + rowHeight * r;
        int cy = rowTop + 62;
        int digitTop = cy - inkHalf, digitBottom = cy + inkHalf;
        // The upper octave dots stack over the digit; a slur or tie passes above the highest one
        // with a clear gap, so that no dot reads as part of the curve.
        auto dotY = [&](int o) { return digitTop - 14 - 16 * o; };
        auto clearOf = [&](int dots, int bare) { return dots > 0 ? dotY(dots - 1) - 5 - 12 : bare; };

        int natural = 0;
        for (int b : bars) natural += barWidth(score.bars[b]);
        double stretch = std::min(kMaxStretch, static_cast<double>(kUsable) / natural);

        double x = kMargin;
        struct Placed {
            const Cell* cell;
            double left, right, digitX;
        };
        for (int b : bars) {
            const Bar& bar = score.bars[b];
            std::vector<Placed> placed;
            x += kBarPad * stretch;
            for (std::size_t c = 0; c < bar.cells.size(); ++c) {
                const Cell& cell = bar.cells[c];
                double w = cellWidth(cell) * stretch;
                double acc = cell.accidental ? kAccidentalExtra * stretch : 0.0;
                double digitX = x + acc + baseWidth(cell) * stretch / 2;
                placed.push_back({&cell, x, x + w, digitX});
                x += w;
            }
            x += kBarPad * stretch;

            for (std::size_t c = 0; c < placed.size(); ++c) {
                const Cell& cell = *placed[c].cell;
                int dx = static_cast<int>(std::lround(placed[c].digitX));
                if (boxes) boxes->push_back({page, r, b, static_cast<int>(c), dx, cy, inkHalf});
                if (cell.kind == Cell::Kind::Dash) {
                    fillRect(s, dx - 18, cy - 3, dx + 18, cy + 3);
                    continue;
                }
                std::string digit = cell.kind == Cell::Kind::Rest ? "0" : std::to_string(cell.degree);
                f.put(s, f.digit, digit, dx, cy, true);
                SDL_Surface* glyph = f.text(f.digit, digit);
                int halfW = glyph ? glyph->w / 2 : 18;
                if (cell.accidental) {
                    f.put(s, f.small, std::string(1, cell.accidental), dx - halfW - 6, digitTop + 8, false,
                          1);
                }
                if (cell.dotted) disc(s, dx + halfW + 12, cy + 4, 5.5);
                for (int o = 0; o < cell.octave; ++o) disc(s, dx, dotY(o), 5.5);
                for (int o = 0; o < -cell.octave; ++o)
                    disc(s, dx, digitBottom + 17 + 12 * cell.underlines + 15 * o, 5.5);
                if (!cell.lyric.empty()) f.put(s, f.lyric, cell.lyric, dx, rowTop + 172, false);
            }

            // Underlines: one run per level for neighbours in the same beat group.
            auto group = [&](const Cell& cell) { return std::floor(cell.start / score.beamGroup + kEps); };
            for (std::size_t c = 0; c < placed.size(); ++c) {
                const Cell& cell = *placed[c].cell;
                if (cell.kind == Cell::Kind::Dash) continue;
                for (int level = 1; level <= cell.underlines; ++level) {
                    auto joins = [&](std::size_t a, std::size_t b2) {
                        const Cell& p = *placed[a].cell;
                        const Cell& q = *placed[b2].cell;
                        return q.kind != Cell::Kind::Dash && p.kind != Cell::Kind::Dash &&
                               q.underlines >= level && p.underlines >= level && group(p) == group(q);
                    };
                    bool withPrev = c > 0 && joins(c - 1, c);
                    bool withNext = c + 1 < placed.size() && joins(c, c + 1);
                    double lead = cell.accidental ? kAccidentalExtra * stretch : 0.0;
                    double from = withPrev ? placed[c].left : placed[c].left + lead + 10 * stretch;
                    double to = withNext ? placed[c].right : placed[c].right - 10 * stretch;
                    int y = digitBottom + 9 + 11 * (level - 1);
                    fillRect(s, static_cast<int>(from), y, static_cast<int>(to), y + 4);
                }
            }
            // Slurs over the notes that share one syllable, above any octave dots.
            auto nextNote = [&](std::size_t k) {
                for (std::size_t m = k + 1; m < placed.size(); ++m)
                    if (placed[m].cell->kind == Cell::Kind::Note && placed[m].cell->startsNote) return m;
                return placed.size();
            };
            for (std::size_t c = 0; c < placed.size(); ++c) {
                const Cell& first = *placed[c].cell;
                if (!first.slurredToNext) continue;
                bool continues = false;  // c is inside a run that started earlier
                for (std::size_t k = 0; k < c; ++k)
                    if (placed[k].cell->slurredToNext && nextNote(k) == c) continues = true;
                if (continues) continue;
                std::size_t end = c;
                int dots = std::max(0, first.octave);
                while (end < placed.size() && placed[end].cell->slurredToNext &&
                       nextNote(end) < placed.size()) {
                    end = nextNote(end);
                    dots = std::max(dots, placed[end].cell->octave);
                }
                if (end != c)
                    tie(s, placed[c].digitX - 6, placed[end].digitX + 6, clearOf(dots, digitTop - 10));
            }
            // Ties from a note to its continuation.
            for (std::size_t c = 0; c < placed.size(); ++c) {
                if (!placed[c].cell->tiedToNext) continue;
                for (std::size_t d = c + 1; d < placed.size(); ++d) {
                    if (placed[d].cell->kind == Cell::Kind::Note) {
                        const int dots =
                            std::max(0, std::max(placed[c].cell->octave, placed[d].cell->octave));
                        tie(s, placed[c].digitX + 4, placed[d].digitX - 4, clearOf(dots, digitTop - 8));
                        break;
                    }
                }
            }
            // The bar line; a double bar after the last bar of the score.
            int bx = static_cast<int>(std::lround(x));
            if (b + 1 == static_cast<int>(score.bars.size())) {
                fillRect(s, bx - 16, digitTop - 18, bx - 13, digitBottom + 18);
                fillRect(s, bx - 8, digitTop - 18, bx, digitBottom + 18);
            } else {
                fillRect(s, bx - 2, digitTop - 18, bx + 1, digitBottom + 18);
            }
        }
    }
    return s;
}

bool saveJpeg(SDL_Surface* surface, const std::string& file, int quality) {
    // SDL_image reports success as 0.
    return IMG_SaveJPG(surface, file.c_str(), quality) == 0;
}

}  // namespace scoresite
