// Score sources to the files of the site.
#include "tools/scoresite/site_builder.h"

#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/services/store/files.h"
#include "host/score_server/score_site.h"
#include "tools/scorec/song_compiler.h"
#include "tools/scoresite/page_renderer.h"

namespace scoresite {

namespace fs = std::filesystem;

namespace {

// Encodes one page through a temporary file and reads the bytes back. An empty string means
// failure, and buildSite tests for just that.
std::string jpegBytes(SDL_Surface* page, std::string& error) {
    std::string bytes;
    // SDL_TRUE hands the FILE over to rw, so SDL_RWclose closes it as well, and a tmpfile is
    // deleted once closed.
    SDL_RWops* rw = SDL_RWFromFP(tmpfile(), SDL_TRUE);
    if (!rw) {
        error = "cannot make a temporary file";
        return bytes;
    }
    // The 0 keeps rw open after encoding, because the bytes are still to be read from it; every
    // return from here on has to close it.
    if (IMG_SaveJPG_RW(page, rw, 0, 92) != 0) {
        error = std::string("cannot encode a JPEG page: ") + IMG_GetError();
        SDL_RWclose(rw);
        return bytes;
    }
    // The file began empty, so the position after encoding is the length of the JPEG. A failed
    // tell gives -1, which the clamp below turns into an empty result rather than a huge resize.
    Sint64 size = SDL_RWtell(rw);
    bytes.resize(static_cast<std::size_t>(std::max<Sint64>(0, size)));
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    SDL_RWread(rw, bytes.data(), 1, bytes.size());
    SDL_RWclose(rw);
    return bytes;
}

}  // namespace

// Takes the name from the file name and the rest from "field: value" lines. Title, key and melody
// are required; without a bars line the defaults of ScoreSource stand. After a false return,
// source may be partly filled.
bool parseScoreSource(const std::string& file, const std::string& text, ScoreSource& source,
                      std::string& error) {
    source = ScoreSource{};
    source.file = file;
    std::string stem = fs::path(file).stem().string();
    auto underscore = stem.find('_');
    // Only the first underscore ends the number: 03_little_star gives little_star. A stem without
    // an underscore is used whole, and "03_" leaves an empty name, refused below.
    source.name = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    bool nameOk = !source.name.empty();
    for (char c : source.name)
        nameOk = nameOk && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!nameOk) {
        error = file + ": the file name must be NN_name.score with a name of a-z, 0-9 and _";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures number by reference, so a message names the line being read at the time of the
    // call.
    auto fail = [&](const std::string& message) {
        error = file + ":" + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::string content = scorec::trim(line);
        // A # opens a comment only at the start of the content, so the sharp in "key: f#4"
        // survives.
        if (content.empty() || content[0] == '#') continue;
        // The first colon splits the line, so a title may hold more of them.
        auto colon = content.find(':');
        if (colon == std::string::npos) return fail("expected \"field: value\"");
        std::string field = scorec::trim(content.substr(0, colon)),
                    value = scorec::trim(content.substr(colon + 1));
        if (field == "title") {
            source.title = value;
        } else if (field == "key") {
            // Fills source.key as well as returning the pitch; a negative pitch means the value
            // was refused.
            source.tonic = tonicPitch(value, source.key);
            if (source.tonic < 0)
                return fail(
                    "key '" + value +
                    "' is not a tonic (c d e f g a b, optionally # or b) with the octave where 1 sits "
                    "(C4 = middle C)");
        } else if (field == "melody") {
            // Checked because buildScore appends this to the songs folder, and an absolute path
            // would replace that folder in the join.
            if (!scoreserver::isSafeRelativePath(value))
                return fail("melody must be a path under the songs folder");
            source.melody = value;
        } else if (field == "bars") {
            int a = 0, b = 0;
            char dash = 0;
            std::istringstream range(value);
            // "5-12" reads as 5, '-', 12. Bars count from 1; "4-4" is a single bar and "8-5" is
            // refused.
            if (!(range >> a >> dash >> b) || dash != '-' || a < 1 || b < a)
                return fail("bars must be FIRST-LAST");
            source.firstBar = a;
            source.lastBar = b;
        } else if (field == "lyrics") {
            // Words are appended, so several lyrics lines run on in order.
            std::istringstream words(value);
            std::string word;
            while (words >> word) source.lyrics.push_back(word);
        } else {
            return fail("unknown field '" + field + "'");
        }
    }
    number = 0;
    if (source.title.empty()) return fail("no title");
    if (source.key.empty()) return fail("no key");
    if (source.melody.empty()) return fail("no melody");
    return true;
}

// Each failure is prefixed with the score's file name, since the helpers' messages do not know
// which source asked.
bool buildScore(const ScoreSource& source, const std::string& songsDir, Jianpu& score, std::string& error) {
    std::string text;
    fs::path melody = fs::path(songsDir) / source.melody;
    if (!engine::readWholeFile(melody.string(), text)) {
        error = source.file + ": melody " + melody.string() + " cannot be read";
        return false;
    }
    scorec::Song song;
    std::vector<scorec::Problem> problems;
    if (!scorec::parseSong(melody.string(), text, song, problems)) {
        error = source.file + ": melody refused: " + (problems.empty() ? "" : problems.front().text());
        return false;
    }
    score = Jianpu{};
    // One rule across the library for where "1" sits; the source says where, and must agree.
    const int rule = ruleTonicPitch(song, tonicPitchClass(source.key), source.firstBar, source.lastBar);
    if (rule != source.tonic) {
        const int pc = tonicPitchClass(source.key);
        // Taking off the pitch class leaves a multiple of 12: pitch 67 with class 7 gives 60 / 12
        // - 1 = 4, hence G4.
        const std::string octave = std::to_string((rule - pc) / 12 - 1);
        error = source.file + ": key " + source.key + std::to_string((source.tonic - pc) / 12 - 1) +
                ": the library's rule puts 1 at " + source.key + octave +
                ", the octave that holds most of the notes (write key: " + source.key + octave + ")";
        return false;
    }
    if (!jianpuFromSong(song, source.tonic, source.firstBar, source.lastBar, score, error)) {
        error = source.file + ": " + error;
        return false;
    }
    score.title = source.title;
    score.keyText = keyLabel(source.key);
    // Needs the cells made by jianpuFromSong, so it comes after it.
    if (!addLyrics(score, source.lyrics, error)) {
        error = source.file + ": lyrics: " + error;
        return false;
    }
    return true;
}

// Builds the whole site in memory and stops at the first bad source. On false, site may already
// hold some pages, so callers should use it only after true.
bool buildSite(const std::string& scoresDir, const std::string& songsDir, const std::string& fontFile,
               const std::string& base, Site& site, std::string& error) {
    std::vector<fs::path> sources;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scoresDir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".score") sources.push_back(entry.path());
    // An unreadable folder yields an empty loop, not an exception, so the error has to be looked
    // at here.
    if (ec) {
        error = "cannot read " + scoresDir + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the manifest order repeatable. It compares
    // text, so 10_ comes before 2_ but after 02_.
    std::sort(sources.begin(), sources.end());
    PageRenderer renderer(fontFile);
    if (!renderer.ok()) {
        error = renderer.error();
        return false;
    }
    scoreserver::SiteManifest manifest;
    for (const fs::path& path : sources) {
        std::string text;
        ScoreSource source;
        Jianpu score;
        // The steps run in order and stop at the first failure. Only the read leaves error
        // untouched, so an empty error means the file could not be read; this relies on the caller
        // passing error in empty.
        if (!engine::readWholeFile(path.string(), text) ||
            !parseScoreSource(path.string(), text, source, error) ||
            !buildScore(source, songsDir, score, error)) {
            if (error.empty()) error = path.string() + ": cannot be read";
            return false;
        }
        Layout layout = renderer.layout(score);
        // With two rows a page, 5 rows make (5 + 1) / 2 = 3 pages and 7 rows make 4, which is
        // refused. A score without bars has 0 pages.
        if (layout.pages() < 1 || layout.pages() > 3) {
            error = path.string() + ": " + std::to_string(score.bars.size()) + " bars make " +
                    std::to_string(layout.pages()) + " pages; a score has one to three (choose fewer bars)";
            return false;
        }
        scoreserver::SiteScore entry;
        entry.title = source.title;
        for (int p = 0; p < layout.pages(); ++p) {
            SDL_Surface* page = renderer.render(score, layout, p);
            if (!page) {
                error = "cannot draw a page";
                return false;
            }
            std::string bytes = jpegBytes(page, error);
            // Freed before the check, so a failed encoding does not leak the surface.
            SDL_FreeSurface(page);
            if (bytes.empty()) return false;
            std::string file =
                std::string(kPagesFolder) + "/" + source.name + "_" + std::to_string(p + 1) + ".jpg";
            site.files[file] = std::move(bytes);
            entry.pages.push_back(file);
        }
        site.report.push_back(source.title + ": " + std::to_string(score.bars.size()) + " bars, " +
                              std::to_string(layout.pages()) + " page(s)");
        manifest.scores.push_back(std::move(entry));
    }
    // Written after the loop, when the manifest holds every score. Keys in site.files are paths
    // relative to the output folder, which main joins in front; a leading "/" would discard that
    // folder.
    site.files[scoreserver::kManifestFile] = scoreserver::manifestJson(manifest);
    site.files[scoreserver::kIndexPath + 1] =
        scoreserver::indexJson(manifest, base);  // the path without its leading "/"
    return true;
}

}  // namespace scoresite
