// The readable print-out of a score file, and the library build (see song_compiler.h and
// assets-src/songs/FORMAT.md).
#include "tools/scorec/song_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/services/store/files.h"
#include "game/app/text_helpers.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_list.h"
#include "tools/scorec/difficulty.h"
#include "tools/scorec/register_check.h"

namespace scorec {

namespace fs = std::filesystem;

namespace {

// Returns plain tokens as they are and puts anything else in quotes, so a stray blank or control
// byte in a score shows up in the print-out. An empty string is not plain and prints as "", which
// keeps a missing value visible.
std::string shown(const std::string& s) {
    const bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-' || c == '+';
    });
    if (plain) return s;
    std::string out = "\"";
    for (char ch : s) {
        // The cast matters for bytes above 0x7F: where char is signed they would be negative, and
        // %02X would print the sign-extended int. With it the byte 0xE4 becomes \xE4, four
        // characters plus the terminator, which fits buf. Non-ASCII text is therefore shown byte
        // by byte, not as characters.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

std::string printScore(const std::string& bytes) {
    std::ostringstream out;
    const std::string text = jiemi(bytes);
    // A shorter text only earns a warning; the print-out goes on with the part that was obtained.
    if (text.size() != bytes.size()) {
        out << "warning: descrambling stops at byte " << text.size() << " of " << bytes.size() << " (NUL)\n";
    }
    const ParsedScore score = parseScore(text);
    // Tested before the bar counts, so that a missing header and a header whose voices gave no
    // bars are reported as two different reasons for an empty score.
    if (text.find("<tou>") == std::string::npos) {
        out << "no header \"<tou>\": empty score\n";
        return out.str();
    }
    char interval[64];
    std::snprintf(interval, sizeof interval, "%.6g", static_cast<double>(score.barInterval));
    out << "header: " << shown(score.headerText) << " (bar interval " << interval << " s)\n";
    if (score.barCount == 0 && score.leadBars.empty()) {
        out << "voices: not exactly two: empty score\n";
        return out.str();
    }
    out << "bars: lead " << score.leadBars.size() << ", backing " << score.backingBars.size() << "\n";
    auto printVoice = [&](const char* title, const Voice& voice) {
        out << title << ":\n";
        for (std::size_t b = 0; b < voice.size(); ++b) {
            out << "  bar " << (b + 1) << ":";
            // The gap of the last note is left out because it does not delay any note of this bar.
            // The sum is in milliseconds, the interval in seconds. With an interval of 2 s, four
            // notes of 500 give 1500 and no mark; a fifth note makes it 2000, which is marked
            // because that note would start only when the bar is over.
            double chain = 0;  // time the notes before the last one take
            for (std::size_t n = 0; n < voice[b].size(); ++n) {
                const std::string name = noteName(voice[b][n]);
                // Prints the raw "d" text of the note, not the number noteGap makes of it, so an
                // odd or absent value can be seen as written.
                const auto d = voice[b][n].find("d");
                out << " " << (name.empty() ? std::string("r") : shown(name)) << ":"
                    << shown(d == voice[b][n].end() ? std::string() : d->second);
                if (n + 1 < voice[b].size()) chain += noteGap(voice[b][n]);
            }
            if (chain >= static_cast<double>(score.barInterval) * 1000.0) out << "  (runs past the bar)";
            out << "\n";
        }
    };
    printVoice("lead", score.leadBars);
    printVoice("backing", score.backingBars);
    return out.str();
}

namespace {

// One compiled song, as the checks across a list and across the library need it.
struct Compiled {
    std::string list, source, name, file, level, origin;
    Difficulty difficulty;
};

// The list folders: the list files' names without ".txt".
std::vector<std::string> listFolders() {
    std::vector<std::string> lists;
    // The order of songListFiles carries through to library.songs. compileList puts ".txt" back
    // when it names the list file, so both places must agree on that ending.
    for (const std::string& listFile : songListFiles())
        lists.push_back(listFile.substr(0, listFile.size() - 4));
    return lists;
}

// Sources outside the list folders would silently be left out: refuse them.
void checkTopLevel(const fs::path& root, const std::vector<std::string>& lists,
                   std::vector<Problem>& problems) {
    std::string expected;
    for (const std::string& list : lists) expected += (expected.empty() ? "" : ", ") + list;
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) entries.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the problems come out the same on each
    // run.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        const std::string base = path.filename().string();
        if (fs::is_directory(path)) {
            // Folders starting with a dot are passed over, and so are top-level files that are not
            // .song, so notes may sit beside the list folders.
            if (std::find(lists.begin(), lists.end(), base) == lists.end() && base[0] != '.')
                problems.push_back(
                    {path.string(), 0, 0, "", "unknown list folder (expected one of " + expected + ")"});
        } else if (path.extension() == ".song") {
            problems.push_back({path.string(), 0, 0, "", "a song source must be inside its list folder"});
        }
    }
}

// Compiles one source of `list` into the library's files; `places` holds the NN places taken so
// far in the list. False when the source has problems (recorded).
bool compileSource(const fs::path& path, const std::string& list, std::map<std::string, std::string>& places,
                   Library& library, Compiled& compiled, std::vector<Problem>& problems) {
    const std::string source = path.string();
    const std::string base = path.filename().string();
    // Drops the five characters of ".song"; compileList passes only paths with that extension. For
    // 01_xiaoxingxing.song the stem is 01_xiaoxingxing, its place is "01" and the part from index
    // 3 is the score file's name without .xml. The length test comes first in the condition below,
    // so the indexing stays inside the stem.
    const std::string stem = base.substr(0, base.size() - 5);
    const bool named = stem.size() >= 4 && std::isdigit(static_cast<unsigned char>(stem[0])) &&
                       std::isdigit(static_cast<unsigned char>(stem[1])) && stem[2] == '_' &&
                       isScoreFileName(stem.substr(3) + ".xml");
    if (!named) {
        problems.push_back(
            {source, 0, 0, "", "source file name must be NN_<file>.song (e.g. 01_xiaoxingxing.song)"});
        return false;
    }
    const std::string place = stem.substr(0, 2);
    if (places.count(place)) {
        problems.push_back({source, 0, 0, "", "place " + place + " is taken by " + places[place]});
        return false;
    }
    // The place is taken before the source is read, so a source that fails later still holds its
    // number, and a second one with that number is reported in the same run.
    places[place] = source;
    std::string text;
    if (!engine::readWholeFile(path.string(), text)) {
        problems.push_back({source, 0, 0, "", "cannot read"});
        return false;
    }
    std::string scoreBytes;
    if (!compileSong(source, text, scoreBytes, problems)) return false;
    Song song;
    std::vector<Problem> ignored;
    // compileSong hands back only the score bytes, so the text is parsed again for the name, level
    // and other fields. The problems of this second pass are dropped, since a refused source has
    // already returned above.
    parseSong(source, text, song, ignored);
    if (song.file != stem.substr(3) + ".xml") {
        problems.push_back(
            {source, 0, 0, "",
             "file: " + song.file + " does not match the source name (expected " + stem.substr(3) + ".xml)"});
        return false;
    }
    // The library is touched only from here on, so a refused source leaves no file or warning in
    // it. Two sources with the same file value would overwrite each other here; checkUnique then
    // records that as a problem and the build fails.
    library.files[scoreFilePath(song.file)] = scoreBytes;
    compiled = {list, source, song.name, song.file, song.level, song.origin, measureDifficulty(song)};
    for (const Problem& warning : registerWarnings(song)) library.warnings.push_back(warning.text());
    return true;
}

// A name that ends another name of the same list would make the result screen's search for
// "name-\n" stop at the wrong line.
void checkNameEndings(const std::vector<Compiled>& inList, std::vector<Problem>& problems) {
    for (const Compiled& a : inList) {
        for (const Compiled& b : inList) {
            // Example: "star" (4 characters) is compared with "northstar" (9) from offset 5 and
            // matches. The strict size test keeps that offset above zero and leaves equal names to
            // checkUnique. Each pair is visited both ways round, because either name may be the
            // ending.
            if (&a != &b && b.name.size() > a.name.size() &&
                b.name.compare(b.name.size() - a.name.size(), a.name.size(), a.name) == 0) {
                problems.push_back({a.source, 0, 0, "",
                                    "name " + inQuotes(a.name) + " is the end of the name " +
                                        inQuotes(b.name) + " in the same list (" + b.source + ")"});
            }
        }
    }
}

// The first number in a level label ("lv 3" -> 3), or -1 when it has none.
int levelNumber(const std::string& level) {
    const std::size_t digit = level.find_first_of("0123456789");
    // The -1 sorts below any numbered label: "easy" after "lv 3" gives a warning in checkOrder,
    // "lv 3" after "easy" does not.
    if (digit == std::string::npos) return -1;
    return std::atoi(level.c_str() + digit);
}

// A list runs from its easiest song to its hardest, by the difficulty measure and by level.
void checkOrder(const std::vector<Compiled>& inList, std::vector<std::string>& warnings) {
    // Compares neighbours only. Scores 2, 5, 3, 4 give one warning, at the 3, although the 4 is
    // also below the 5. Equal scores or levels pass, and warnings do not make the build fail.
    for (std::size_t i = 1; i < inList.size(); ++i) {
        const Compiled& before = inList[i - 1];
        const Compiled& song = inList[i];
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%.1f is below %.1f", song.difficulty.score(),
                      before.difficulty.score());
        if (song.difficulty.score() < before.difficulty.score())
            warnings.push_back(song.source + ": difficulty " + numbers + " of " + before.source +
                               " before it (a list runs from the easiest song to the hardest)");
        if (levelNumber(song.level) < levelNumber(before.level))
            warnings.push_back(song.source + ": level " + inQuotes(song.level) + " after " +
                               inQuotes(before.level) + " of " + before.source);
    }
}

// Compiles the sources of one list folder, in name order, and writes the list file.
std::vector<Compiled> compileList(const fs::path& root, const std::string& list, Library& library,
                                  std::vector<Problem>& problems) {
    const fs::path dir = root / list;
    std::error_code ec;
    std::vector<fs::path> sources;
    // A list folder that does not exist is treated like an empty one: a warning and an empty list
    // file, not a problem.
    if (fs::is_directory(dir, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            if (entry.path().extension() == ".song") sources.push_back(entry.path());
        }
    }
    // The two-digit prefix makes name order the order of places, so 02 comes before 10. This order
    // decides the lines of the list file and the neighbours checkOrder compares.
    std::sort(sources.begin(), sources.end());
    std::string listText;
    std::map<std::string, std::string> places;  // NN -> source
    std::vector<Compiled> inList;
    for (const fs::path& path : sources) {
        Compiled compiled;
        // Goes on after a refused source, so one run reports the problems of all sources. The
        // checks below then see only the accepted songs.
        if (!compileSource(path, list, places, library, compiled, problems)) continue;
        listText += formatSongLine(SongLine{compiled.file, compiled.name, compiled.level});
        inList.push_back(std::move(compiled));
    }
    checkNameEndings(inList, problems);
    checkOrder(inList, library.warnings);
    for (const Compiled& c : inList)
        library.songs.push_back(
            {c.list, c.source, c.name, c.level, c.origin, c.difficulty.score(), c.difficulty.text()});
    if (inList.empty()) library.warnings.push_back("list " + list + " has no songs");
    library.files[list + ".txt"] = listText;
    return inList;
}

// Names and score files must be unique across every list.
void checkUnique(const std::vector<Compiled>& all, std::vector<Problem>& problems) {
    std::map<std::string, std::string> names, files;
    for (const Compiled& c : all) {
        // The first user of a name stays in the map, so a third use is also reported against the
        // first. The check needs the songs of all lists together, which is why it runs after the
        // last list is compiled.
        if (names.count(c.name)) {
            problems.push_back(
                {c.source, 0, 0, "", "name " + inQuotes(c.name) + " is also used by " + names[c.name]});
        } else {
            names[c.name] = c.source;
        }
        if (files.count(c.file)) {
            problems.push_back(
                {c.source, 0, 0, "", "file " + inQuotes(c.file) + " is also used by " + files[c.file]});
        } else {
            files[c.file] = c.source;
        }
    }
}

}  // namespace

bool buildLibrary(const std::string& songsDir, Library& library, std::vector<Problem>& problems) {
    library = Library{};
    // The caller's vector may already hold problems; only those added during this call decide the
    // result.
    const std::size_t problemsBefore = problems.size();
    const fs::path root(songsDir);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        problems.push_back({songsDir, 0, 0, "", "not a folder of song sources"});
        return false;
    }
    const std::vector<std::string> lists = listFolders();
    checkTopLevel(root, lists, problems);
    std::vector<Compiled> all;
    for (const std::string& list : lists) {
        std::vector<Compiled> inList = compileList(root, list, library, problems);
        all.insert(all.end(), inList.begin(), inList.end());
    }
    checkUnique(all, problems);
    return problems.size() == problemsBefore;
}

namespace {

// Lists .xml files directly inside the folder that have no entry in library.files, as sorted paths
// relative to the assets folder. A folder that does not exist has none. writeLibrary and
// compareLibrary share it, so what one removes is what the other reports.
std::vector<std::string> strayScores(const Library& library, const fs::path& folder) {
    std::vector<std::string> stray;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return stray;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string base = entry.path().filename().string();
        if (entry.path().extension() == ".xml" && !library.files.count(scoreFilePath(base))) {
            stray.push_back(scoreFilePath(base));
        }
    }
    std::sort(stray.begin(), stray.end());
    return stray;
}

}  // namespace

// Pass only a library for which buildLibrary returned true: in an incomplete one the score of a
// refused source has no entry, and its packaged file would be removed as a stray.
bool writeLibrary(const Library& library, const std::string& assetsDir, std::vector<std::string>& report,
                  std::string& error) {
    const fs::path root(assetsDir);
    std::error_code ec;
    fs::create_directories(root / kScoreFolder, ec);
    if (ec) {
        error = "cannot create " + (root / kScoreFolder).string() + ": " + ec.message();
        return false;
    }
    for (const auto& file : library.files) {
        const fs::path target = root / file.first;
        const std::string& content = file.second;  // a plain name, so the lambda below may use it
        std::string old;
        // A file that cannot be read counts as changed and is written.
        if (engine::readWholeFile(target.string(), old) && old == content) continue;
        // Tells the two failures apart: if the lambda could not write, its own message in error
        // stands; if the temporary file was complete but the swap failed, the reason comes from
        // why.
        bool written = false;
        std::string why;
        const bool replaced = engine::replaceFile(
            target.string(),
            [&](const std::string& temporary) {
                // Binary mode keeps line ends untranslated, so the bytes on disk equal the
                // library's and later comparisons hold.
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                out.write(content.data(), static_cast<std::streamsize>(content.size()));
                // Closing flushes the buffer, so the stream state is read only afterwards; an
                // error such as a full disk may show up no earlier.
                out.close();
                written = static_cast<bool>(out);
                if (!written) error = "cannot write " + temporary;
                return written;
            },
            why);
        if (!replaced) {
            if (written) error = "cannot replace " + target.string() + ": " + why;
            // Files replaced before the failure stay replaced, and no stray is removed. A repeated
            // run skips the ones already up to date.
            return false;
        }
        report.push_back("wrote " + target.string());
    }
    // Reached only when every library file is in place. The names are collected first, so the
    // folder is not changed while it is being iterated.
    for (const std::string& relative : strayScores(library, root / kScoreFolder)) {
        fs::remove(root / relative, ec);
        report.push_back("removed " + (root / relative).string() + " (made from no source)");
    }
    return true;
}

std::vector<std::string> compareLibrary(const Library& library, const std::string& assetsDir) {
    std::vector<std::string> differences;
    const fs::path root(assetsDir);
    // Checks from the library towards the disk; the stray check below covers the other direction,
    // for .xml files in the score folder only. Other extra files in the assets folder are not
    // reported.
    for (const auto& [relative, content] : library.files) {
        std::string onDisk;
        if (!engine::readWholeFile((root / relative).string(), onDisk)) {
            differences.push_back(relative + ": missing from the package");
        } else if (onDisk != content) {
            differences.push_back(relative + ": differs from what the compiler makes of the sources");
        }
    }
    for (const std::string& relative : strayScores(library, root / kScoreFolder)) {
        differences.push_back(relative + ": made from no source");
    }
    return differences;
}

}  // namespace scorec
