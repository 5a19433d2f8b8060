// scorec: compiles song sources into the game's scrambled score files, builds the whole song
// library (score files and the five list files), and prints packaged scores in readable form.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/midi/midi_file.h"
#include "engine/services/store/files.h"
#include "game/challenge/midi_import.h"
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
    "  scorec --check SONGS_DIR ASSETS_DIR     exit 1 when ASSETS_DIR is not what --library makes\n"
    "  scorec import FILE.mid [--track N] [--name NAME] [-o NN_FILE.song]\n"
    "                                          turn a MIDI file into a song source (printed, or\n"
    "                                          written to -o); what it chose goes to stderr\n";

// Prints one line for each problem and then the count. The result is always 1, so callers can
// return it directly as the exit code.
int reportProblems(const std::vector<scorec::Problem>& problems) {
    for (const scorec::Problem& p : problems) std::fprintf(stderr, "%s\n", p.text().c_str());
    std::fprintf(stderr, "%zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return 1;
}

// engine::replaceFile gives the callback a temporary path to fill, and its result is the result
// here. The written flag records whether the callback succeeded, so a failed write is reported by
// the callback alone and a failure after it is reported once, with replaceFile's own error.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::string error;
    bool written = false;
    const bool replaced = engine::replaceFile(
        path,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closed before the stream is tested, because buffered bytes may only reach the disk
            // now and a failure of that flush shows in the stream state.
            out.close();
            written = static_cast<bool>(out);
            if (!written) std::fprintf(stderr, "%s: cannot write\n", temporary.c_str());
            return written;
        },
        error);
    if (!replaced && written) std::fprintf(stderr, "%s: cannot write: %s\n", path.c_str(), error.c_str());
    return replaced;
}

// scorec import: the source a MIDI file makes, checked by compiling it.
int importOne(const std::vector<std::string>& args) {
    std::string midiPath, output;
    MidiImportOptions options;
    // Starts at 1 because args[0] is the word "import" itself.
    for (std::size_t k = 1; k < args.size(); ++k) {
        // An option that comes last has no value; it then matches none of the branches that need
        // one and ends in the usage text.
        const bool valued = k + 1 < args.size();
        if (args[k] == "--track" && valued) {
            const std::string& n = args[++k];
            // The tests run from left to right: by the time std::stoi is called the text is one to
            // four digits, so it can neither throw nor overflow. The last test turns away 0.
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(n) < 1) {
                std::fprintf(stderr, "--track takes a track number from 1, not \"%s\"\n", n.c_str());
                return 2;
            }
            options.track = std::stoi(n);
        } else if (args[k] == "--name" && valued) {
            options.name = args[++k];
        } else if (args[k] == "-o" && valued) {
            output = args[++k];
        } else if (midiPath.empty() && args[k][0] != '-') {
            midiPath = args[k];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (midiPath.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string bytes;
    if (!engine::readWholeFile(midiPath, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", midiPath.c_str());
        return 1;
    }
    engine::MidiSong midi;
    std::string error;
    if (!engine::readMidiFile(bytes, midi, error)) {
        std::fprintf(stderr, "%s: %s\n", midiPath.c_str(), error.c_str());
        return 1;
    }
    // A package source NN_STEM.song holds "file: STEM.xml".
    std::string stem = std::filesystem::path(output.empty() ? midiPath : output).stem().string();
    // With "-o 07_river.song" the stem "07_river" becomes "river". The size test makes sure
    // something is left after the prefix. A stem taken from the MIDI file's name keeps its digits,
    // since only an output name follows the NN_ pattern.
    if (!output.empty() && stem.size() > 3 && std::isdigit(static_cast<unsigned char>(stem[0])) &&
        std::isdigit(static_cast<unsigned char>(stem[1])) && stem[2] == '_')
        stem = stem.substr(3);
    options.fileStem = stem;
    // Only the file name goes into the source, without its directories; the rest of the text asks
    // the user to fill in the origin.
    options.origin = std::filesystem::path(midiPath).filename().string() +
                     ", imported; say where the tune comes from and why it is free to use";
    MidiImport imported;
    if (!importMidiSong(midi, options, imported, error)) {
        std::fprintf(stderr, "%s: %s\n", midiPath.c_str(), error.c_str());
        return 1;
    }
    // These lines go to stderr because, without -o, stdout receives the source itself and must
    // hold nothing else.
    for (const std::string& line : imported.report)
        std::fprintf(stderr, "%s: %s\n", midiPath.c_str(), line.c_str());
    std::vector<scorec::Problem> problems;
    std::string score;
    const std::string sourceName = output.empty() ? "(imported source)" : output;
    // The compiled score is dropped; compiling serves as the check. It comes before the write, so
    // a source that fails to compile leaves an existing output file as it was.
    if (!scorec::compileSong(sourceName, imported.source, score, problems)) return reportProblems(problems);
    if (output.empty()) {
        std::fputs(imported.source.c_str(), stdout);
        return 0;
    }
    if (!writeFile(output, imported.source)) return 1;
    std::fprintf(stderr, "%s: written\n", output.c_str());
    return 0;
}

// Checks one source and, when output is not empty, writes its score file. Register warnings are
// printed in both cases but do not change the exit code.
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
    // compileSong yields only the score bytes, so the text is parsed again to get the Song that
    // the register check and the difficulty measure need. The result is not tested because the
    // same text has just compiled.
    scorec::parseSong(source, text, song, problems);
    for (const scorec::Problem& w : scorec::registerWarnings(song))
        std::fprintf(stderr, "warning: %s\n", w.text().c_str());
    if (output.empty()) {
        std::printf("%s: ok, %s\n", source.c_str(), scorec::measureDifficulty(song).text().c_str());
        return 0;
    }
    return writeFile(output, score) ? 0 : 1;
}

// The size shown is that of the file as stored, while printScore turns the same bytes into the
// readable form.
int printOne(const std::string& path) {
    std::string bytes;
    if (!engine::readWholeFile(path, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return 1;
    }
    std::printf("file: %s (%zu bytes)\n%s", path.c_str(), bytes.size(), scorec::printScore(bytes).c_str());
    return 0;
}

// Serves both --library and --check. The whole library is built in memory first, so a problem in
// one source ends the run before the assets directory is compared or written.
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
        // Each difference has been listed on stderr by now; the exit code of 1 lets a script use
        // --check as a test.
        if (!differences.empty()) return 1;
        std::printf("%s matches the sources in %s\n", assetsDir.c_str(), songsDir.c_str());
        return 0;
    }
    std::vector<std::string> report;
    std::string error;
    const bool ok = scorec::writeLibrary(lib, assetsDir, report, error);
    // The report is printed before ok is looked at, so its lines are shown even when writing
    // failed.
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::size_t scores = 0;
    // rfind with position 0 can match only at the start, so this tests whether the path begins
    // with the score file prefix; each match adds 1. The other entries of lib.files are left out
    // of the count.
    for (const auto& entry : lib.files) scores += entry.first.rfind(scoreFilePath(""), 0) == 0;
    std::printf("%zu score files and %zu list files up to date in %s\n", scores, songListFiles().size(),
                assetsDir.c_str());
    return 0;
}

}  // namespace

// Chooses the mode by the first argument and the exact number of arguments, so a missing or
// surplus one falls through to the usage text and exit code 2. Only "import" accepts a varying
// number, which importOne parses itself. A source path may not begin with '-', which keeps a
// mistyped option from being opened as a file.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "import") return importOne(args);
    if (args.size() == 2 && args[0] == "--print") return printOne(args[1]);
    if (args.size() == 3 && args[0] == "--library") return library(args[1], args[2], false);
    if (args.size() == 3 && args[0] == "--check") return library(args[1], args[2], true);
    if (args.size() == 1 && args[0][0] != '-') return compileOne(args[0], "");
    if (args.size() == 3 && args[0][0] != '-' && args[1] == "-o") return compileOne(args[0], args[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
