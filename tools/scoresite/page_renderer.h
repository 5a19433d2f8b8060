// Draws numbered-notation pages: the title, "1=C 4/4", rows of bars with digits, octave dots,
// underlines grouped by beat, dashes, dots, ties, bar lines and lyrics, in the wqy font, on
// pages of 2560 x 610 pixels (the viewer's 1280 x 305 at twice the size). Two rows per page.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/scoresite/jianpu.h"

namespace scoresite {

inline constexpr int kPageWidth = 2560;
inline constexpr int kPageHeight = 610;
inline constexpr int kRowsPerPage = 2;

// Where things were drawn, so tests can look at the pixels of one cell.
struct CellBox {
    int page = 0, row = 0, bar = 0, cell = 0;  // indexes from 0; bar counts from the score's start
    int digitX = 0, digitY = 0;                // centre of the digit, pixels from the top left
    int digitHalfHeight = 0;
};

struct Layout {
    // Bars of each row, in order.
    std::vector<std::vector<int>> rows;
    int pages() const { return static_cast<int>((rows.size() + kRowsPerPage - 1) / kRowsPerPage); }
};

class PageRenderer {
public:
    // `fontFile`: the TrueType font (the package's wqy font). Check ok() before use.
    explicit PageRenderer(const std::string& fontFile);
    ~PageRenderer();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Splits the bars into rows that fill the page width.
    Layout layout(const Jianpu& score);
    // Page `page` (from 0) of `layout`, as a new RGB surface (caller frees); boxes of its cells are
    // appended to `boxes` when given.
    SDL_Surface* render(const Jianpu& score, const Layout& layout, int page,
                        std::vector<CellBox>* boxes = nullptr);

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
    bool ok_ = false;
    std::string error_;
};

// Saves a surface as a JPEG file (quality 0-100). False on failure.
bool saveJpeg(SDL_Surface* surface, const std::string& file, int quality = 92);

}  // namespace scoresite
