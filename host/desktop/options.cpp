// Command-line parsing of the desktop program.
#include "host/desktop/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

// Turns the argument list into an Options record or a one-line error. The loop in parseOptions()
// stores values as text, either straight into the options or in local strings for the numbers. The
// checks after the loop convert those strings and test how options depend on each other, so
// --audio-wav may stand before --headless and --track before --import. The first problem found
// ends parsing through failure(), which returns a fresh result, so half-filled options never reach
// the caller.
OptionsResult failure(const std::string& message) {
    OptionsResult result;
    result.error = "pianogame: " + message;
    return result;
}

// Longer steps are refused: a frame's sound is mixed in one go, so 1e9 s would keep the program
// mixing for hours, and no test needs a frame longer than a second.
constexpr double kMaxFixedDt = 1.0;
// Shorter steps are refused too: at 1e-300 s a frame the clock never reaches a script's next line.
constexpr double kMinFixedDt = 1e-4;

// HTTP time-outs beyond a day are taken for mistakes.
constexpr double kMaxHttpTimeout = 86400.0;

// Succeeds only when strtod uses up the whole text, so "1.5" and "1e-3" pass while "1.5s" fails.
// `out` is written on success alone; after a refusal it keeps its earlier value.
bool parseSeconds(const std::string& text, double& out, double max = kMaxFixedDt) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod reports overflow through errno but does not clear it on success, so an error left by
    // an earlier call would refuse a good number.
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". A NaN is neither <= 0 nor > max, so without isfinite() it
    // would slip through the range tests.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0.0 ||
        value > max)
        return false;
    out = value;
    return true;
}

}  // namespace

// The limits and defaults in this text are typed by hand: a change to kMinFixedDt or kMaxFixedDt
// must be repeated here and in the --fixed-dt error message.
std::string usage() {
    return "Usage: pianogame [options]\n"
           "A piano-learning game: a falling-note challenge mode, two 85-key keyboards, a numbered-notation\n"
           "score library and a drum kit. Without options it opens a window.\n"
           "\n"
           "Options:\n"
           "  --headless          draw into memory and record sound instead of opening a window\n"
           "  --fixed-dt SECONDS  advance the clock by exactly SECONDS (0.0001 to 1) per frame, as fast as\n"
           "                      possible, waiting for background work before each frame (repeatable runs)\n"
           "  --script FILE       timed input: lines \"at T COMMAND ARGS\" (tap, down, move, up,\n"
           "                      background, foreground, shot FILE.png, tree FILE.json, quit)\n"
           "  --audio-log FILE    write every sound preload and play with its clock time\n"
           "  --audio-wav FILE    with --headless: write the mixed sound as a WAV file\n"
           "  --assets DIR        the game's package folder\n"
           "  --writable DIR      the game's writable folder\n"
           "  --log FILE          write the debug log to FILE\n"
           "  --score-server URL  the score library's server (http:// or https:// base address);\n"
           "                      without it the game serves its own score site on 127.0.0.1\n"
           "  --score-site DIR    the score site the built-in server serves (default: the folder\n"
           "                      \"scores\" beside the assets folder)\n"
           "  --import FILE.mid   import a MIDI file into the song list's \"我的乐曲\" (my songs) and say\n"
           "                      what was imported or why not; a .mid dropped on the window does the same\n"
           "  --track N           with --import: the melody's track (from 1); by default the track whose\n"
           "                      notes lie highest\n"
           "  --http-connect-timeout S, --http-read-timeout S\n"
           "                      HTTP time-outs in seconds, in place of the game's 10 and 60\n"
           "  -h, --help          show this text\n"
           "  --version           show the program's version\n"
           "\n"
           "Files:\n"
           "  PREFIX/share/pianogame/assets   the package, found from the program's own folder (PREFIX/bin)\n"
           "  $XDG_DATA_HOME/pianogame        the writable folder: results, the score index, score pages\n"
           "                                  (~/.local/share/pianogame without XDG_DATA_HOME)\n";
}

// `args` must not include the program's name, since any word that is neither an option nor an
// option's value is refused. --help does not end parsing: a bad option after it still gives an
// error.
OptionsResult parseOptions(const std::vector<std::string>& args, const std::string& defaultAssets) {
    OptionsResult result;
    Options& o = result.options;
    o.assets = defaultAssets;
    struct Valued {
        const char* name;
        std::string* target;
    };
    std::string fixedDt, connectTimeout, readTimeout, track;
    // The targets point into `result` and at the local strings above, so the table is good for
    // this call only. A repeated option overwrites its target, and the last one wins: "--log a
    // --log b" leaves b.
    const Valued valued[] = {
        {"--fixed-dt", &fixedDt},
        {"--script", &o.script},
        {"--audio-log", &o.audioLog},
        {"--audio-wav", &o.audioWav},
        {"--assets", &o.assets},
        {"--writable", &o.writable},
        {"--log", &o.log},
        {"--score-server", &o.scoreServer},
        {"--score-site", &o.scoreSite},
        {"--http-connect-timeout", &connectTimeout},
        {"--http-read-timeout", &readTimeout},
        {"--import", &o.importFile},
        {"--track", &track},
    };
    bool fixedGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            // The split is at the first '=', so a value may contain more of them: "--log=a=b.txt"
            // gives the name "--log" and the value "a=b.txt".
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInline = true;
            }
        }
        if (arg == "-h") arg = "--help";
        if (arg == "--headless" || arg == "--help" || arg == "--version") {
            if (hasInline) return failure("option '" + arg + "' takes no value");
            (arg == "--help" ? o.help : arg == "--version" ? o.version : o.headless) = true;
            continue;
        }
        const Valued* match = nullptr;
        for (const Valued& v : valued)
            if (arg == v.name) match = &v;
        if (!match) {
            if (arg.rfind("-", 0) == 0) return failure("unknown option '" + arg + "' (see --help)");
            return failure("unexpected argument '" + arg + "' (see --help)");
        }
        if (hasInline) {
            *match->target = inlineValue;
        } else if (i + 1 < args.size()) {
            *match->target = args[++i];
        } else {
            return failure("option '" + arg + "' needs a value");
        }
        // Refuses "--log=" and an empty next argument alike. The checks after the loop rely on
        // this: there an empty string means that the option was not given.
        if (match->target->empty()) return failure("option '" + arg + "' needs a value");
        if (match->target == &fixedDt) fixedGiven = true;
    }
    // parseSeconds() checks the upper limit, and the lower one is tested only after it has
    // succeeded and filled o.fixedDt. So 0.00005 parses but is still refused.
    if (fixedGiven && (!parseSeconds(fixedDt, o.fixedDt) || o.fixedDt < kMinFixedDt))
        return failure("option '--fixed-dt' needs a number of seconds from 0.0001 up to 1, not '" + fixedDt +
                       "'");
    if (!o.audioWav.empty() && !o.headless) return failure("option '--audio-wav' needs --headless");
    // The entries hold references, so a parsed number lands directly in the options. A time-out
    // that was not given is skipped and keeps the value Options started with.
    const struct {
        const char* name;
        const std::string& text;
        double& value;
    } timeouts[] = {{"--http-connect-timeout", connectTimeout, o.httpConnectTimeout},
                    {"--http-read-timeout", readTimeout, o.httpReadTimeout}};
    for (const auto& t : timeouts) {
        if (!t.text.empty() && !parseSeconds(t.text, t.value, kMaxHttpTimeout))
            return failure(std::string("option '") + t.name + "' needs a positive number of seconds, not '" +
                           t.text + "'");
    }
    if (!track.empty()) {
        if (o.importFile.empty()) return failure("option '--track' needs --import");
        // At most five digits keeps std::stoi from overflowing: the largest number it can meet is
        // 99999, which the range test refuses. Text with a sign, a letter or six digits becomes 0
        // and fails the same test, while "007" is track 7.
        const bool digits = track.size() <= 5 && track.find_first_not_of("0123456789") == std::string::npos;
        o.importTrack = digits ? std::stoi(track) : 0;
        if (o.importTrack < 1 || o.importTrack > 65535)
            return failure("option '--track' needs a track number from 1, not '" + track + "'");
    }
    if (!o.scoreServer.empty()) {
        std::string lower = o.scoreServer;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool web = (lower.rfind("http://", 0) == 0 && lower.size() > 7) ||
                   (lower.rfind("https://", 0) == 0 && lower.size() > 8);
        if (!web)
            return failure("option '--score-server' needs an http:// or https:// address, not '" +
                           o.scoreServer + "'");
        while (o.scoreServer.back() == '/') o.scoreServer.pop_back();
    }
    result.ok = true;
    return result;
}

}  // namespace host
