// scorec: compiles song sources into the game's scrambled score files, builds the whole song
// library (score files and the five list files), and prints packaged scores in readable form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/store/files.h"
#include "game/challenge/song_list.h"
#include "tools/scorec/difficulty.h"
#include "tools/scorec/register_check.h"
#include "tools/scorec/song_compiler.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  scorec SOURCE.song [-o SCORE.xml]       check one source; with -o write its score file\n"
    "  scorec --print SCORE.xml                show a score file in readable form\n"
    "  scorec --library SONGS_DIR ASSETS_DIR   compile every source into ASSETS_DIR/gangxml and\n"
    "                                          write the five list files into ASSETS_DIR\n"
    "  scorec --check SONGS_DIR ASSETS_DIR     exit 1 when ASSETS_DIR is not what --library makes\n";

int reportProblems(const std::vector<scorec::Problem>& problems) {
    for (const scorec::Problem& p : problems) std::fprintf(stderr, "%s\n", p.text().c_str());
    std::fprintf(stderr, "%zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return 1;
}

int compileOne(const std::string& source, const std::string& output) {
    std::string text;
    if (!engine::readWholeFile(source, text)) {
        std::fprintf(stderr, "%s: cannot read\n", source.c_str());
        return 1;
    }
    std::vector<scorec::Problem> problems;
    std::string score;
    if (!scorec::compileSong(source, text, score, problems)) return reportProblems(problems);
    scorec::Song song;
    scorec::parseSong(source, text, song, problems);
    for (const scorec::Problem& w : scorec::registerWarnings(song))
        std::fprintf(stderr, "warning: %s\n", w.text().c_str());
    if (output.empty()) {
        std::printf("%s: ok, %s\n", source.c_str(), scorec::measureDifficulty(song).text().c_str());
        return 0;
    }
    std::string error;
    bool written = false;
    const bool replaced = engine::replaceFile(
        output,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(score.data(), static_cast<std::streamsize>(score.size()));
            out.close();
            written = static_cast<bool>(out);
            if (!written) std::fprintf(stderr, "%s: cannot write\n", temporary.c_str());
            return written;
        },
        error);
    if (!replaced && written) std::fprintf(stderr, "%s: cannot write: %s\n", output.c_str(), error.c_str());
    return replaced ? 0 : 1;
}

int printOne(const std::string& path) {
    std::string bytes;
    if (!engine::readWholeFile(path, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return 1;
    }
    std::printf("file: %s (%zu bytes)\n%s", path.c_str(), bytes.size(), scorec::printScore(bytes).c_str());
    return 0;
}

int library(const std::string& songsDir, const std::string& assetsDir, bool checkOnly) {
    scorec::Library lib;
    std::vector<scorec::Problem> problems;
    if (!scorec::buildLibrary(songsDir, lib, problems)) return reportProblems(problems);
    for (const scorec::Library::Entry& song : lib.songs)
        std::printf("%s: %s, %s, %s\n", song.source.c_str(), song.name.c_str(), song.level.c_str(),
                    song.measure.c_str());
    for (const std::string& w : lib.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    if (checkOnly) {
        const std::vector<std::string> differences = scorec::compareLibrary(lib, assetsDir);
        for (const std::string& d : differences)
            std::fprintf(stderr, "%s/%s\n", assetsDir.c_str(), d.c_str());
        if (!differences.empty()) return 1;
        std::printf("%s matches the sources in %s\n", assetsDir.c_str(), songsDir.c_str());
        return 0;
    }
    std::vector<std::string> report;
    std::string error;
    const bool ok = scorec::writeLibrary(lib, assetsDir, report, error);
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::size_t scores = 0;
    for (const auto& entry : lib.files) scores += entry.first.rfind(scoreFilePath(""), 0) == 0;
    std::printf("%zu score files and %zu list files up to date in %s\n", scores, songListFiles().size(),
                assetsDir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--print") return printOne(args[1]);
    if (args.size() == 3 && args[0] == "--library") return library(args[1], args[2], false);
    if (args.size() == 3 && args[0] == "--check") return library(args[1], args[2], true);
    if (args.size() == 1 && args[0][0] != '-') return compileOne(args[0], "");
    if (args.size() == 3 && args[0][0] != '-' && args[1] == "-o") return compileOne(args[0], args[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
