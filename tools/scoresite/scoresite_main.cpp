// `scoresite`: renders the score site from its sources (see site_builder.h).
//   scoresite [--scores DIR] [--songs DIR] [--font FILE] [--out DIR] [--base-url URL] [--check]
// Without --check it writes the site into the output folder (each file through a temporary file
// renamed over the old one; pages no source makes any more are removed). With --check it only says
// whether the folder holds exactly what the sources make (exit code 1 when not).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/services/store/files.h"
#include "tools/scorec/song_compiler.h"
#include "tools/scoresite/site_builder.h"

namespace fs = std::filesystem;

namespace {

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string error;
    return engine::replaceFile(
        path.string(),
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            return static_cast<bool>(out);
        },
        error);
}

// Whether two JPEG files show the same picture: the same bytes, or (from another build of the JPEG
// library) the same size with every 64 x 64 tile within a few levels on average, so a changed
// digit still counts as a change.
bool samePicture(const std::string& a, const std::string& b) {
    if (a == b) return true;
    SDL_Surface* pa = IMG_Load_RW(SDL_RWFromConstMem(a.data(), static_cast<int>(a.size())), 1);
    SDL_Surface* pb = IMG_Load_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
    bool same = false;
    if (pa && pb && pa->w == pb->w && pa->h == pb->h) {
        SDL_Surface* ca = SDL_ConvertSurfaceFormat(pa, SDL_PIXELFORMAT_RGB24, 0);
        SDL_Surface* cb = SDL_ConvertSurfaceFormat(pb, SDL_PIXELFORMAT_RGB24, 0);
        if (ca && cb) {
            same = true;
            for (int ty = 0; ty < ca->h && same; ty += 64) {
                for (int tx = 0; tx < ca->w && same; tx += 64) {
                    double total = 0;
                    int count = 0;
                    for (int y = ty; y < std::min(ca->h, ty + 64); ++y) {
                        const auto* ra = static_cast<const Uint8*>(ca->pixels) + y * ca->pitch;
                        const auto* rb = static_cast<const Uint8*>(cb->pixels) + y * cb->pitch;
                        for (int x = tx * 3; x < std::min(ca->w, tx + 64) * 3; ++x, ++count)
                            total += std::abs(ra[x] - rb[x]);
                    }
                    same = total / count < 3.0;
                }
            }
        }
        SDL_FreeSurface(ca);
        SDL_FreeSurface(cb);
    }
    SDL_FreeSurface(pa);
    SDL_FreeSurface(pb);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scores = PIANO_SOURCE_DIR "/assets-src/scores", songs = PIANO_SOURCE_DIR "/assets-src/songs";
    std::string font = PIANO_SOURCE_DIR "/assets/fonts/default.ttf", out = PIANO_SOURCE_DIR "/scores";
    // No base: the index lists its pages relative to itself, so the site works under any address.
    std::string base;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check") {
            check = true;
            continue;
        }
        std::string* target = arg == "--scores"                        ? &scores
                              : arg == "--songs"                       ? &songs
                              : arg == "--font"                        ? &font
                              : arg == "--out"                         ? &out
                              : arg == "--base-url" || arg == "--base" ? &base
                                                                       : nullptr;
        if (!target || i + 1 >= argc) {
            std::fprintf(
                stderr,
                "usage: scoresite [--scores DIR] [--songs DIR] [--font FILE] [--out DIR] [--base-url URL] "
                "[--check]\n");
            return 2;
        }
        *target = argv[++i];
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!base.empty() && base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
        std::fprintf(stderr, "scoresite: --base-url needs an http:// or https:// address, not '%s'\n",
                     base.c_str());
        return 2;
    }

    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "scoresite: SDL cannot start: %s\n", SDL_GetError());
        return 1;
    }
    scoresite::Site site;
    std::string error;
    if (!scoresite::buildSite(scores, songs, font, base, site, error)) {
        std::fprintf(stderr, "scoresite: %s\n", error.c_str());
        SDL_Quit();
        return 1;
    }
    // Pages in the folder that the sources do not make.
    std::set<fs::path> stray;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(out) / scoresite::kPagesFolder, ec))
        if (entry.path().extension() == ".jpg" &&
            !site.files.count(std::string(scoresite::kPagesFolder) + "/" + entry.path().filename().string()))
            stray.insert(entry.path());

    int differences = 0;
    for (const auto& [name, bytes] : site.files) {
        std::string old;
        bool jpeg = fs::path(name).extension() == ".jpg";
        bool same = engine::readWholeFile((fs::path(out) / name).string(), old) &&
                    (old == bytes || (check && jpeg && samePicture(old, bytes)));
        if (same) continue;
        if (check) {
            std::printf("differs: %s\n", name.c_str());
            ++differences;
        } else if (!writeFile(fs::path(out) / name, bytes)) {
            std::fprintf(stderr, "scoresite: cannot write %s\n", (fs::path(out) / name).c_str());
            SDL_Quit();
            return 1;
        }
    }
    for (const fs::path& file : stray) {
        if (check) {
            std::printf("not made by any source: %s\n", file.c_str());
            ++differences;
        } else {
            fs::remove(file, ec);
        }
    }
    if (!check)
        for (const std::string& line : site.report) std::printf("%s\n", line.c_str());
    SDL_Quit();
    return check && differences ? 1 : 0;
}
