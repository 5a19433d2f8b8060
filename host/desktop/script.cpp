// Parsing of timed input scripts: strict, so that a typo in a test script stops the run with the
// line that is wrong instead of silently doing nothing.
#include "host/desktop/script.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "engine/services/store/files.h"

namespace host {

namespace {

// Turns the text of a timed input script into a list of commands, or into one error message.
// loadScript accepts only a regular file and hands its text to parseScript, which splits each line
// into words, looks the command word up in kCommands and lets that row's argument shape choose how
// the remaining words are read. The small parsers return false on bad text and leave the wording
// to parseScript, which adds the script's name and the line number. The first bad line ends the
// parse and empties the command list, so a caller gets the whole script or nothing.
struct CommandShape {
    const char* name;
    ScriptOp op;
    enum { None, Point, FingerPoint, File, Key, Midi, Wheel } args;
};

// A new command needs a row here, and a new argument shape also needs a case in parseScript's
// switch. The operations given for "key" and "midi" are starting values: parseScript sets the
// final one from the first argument.
const CommandShape kCommands[] = {
    {"tap", ScriptOp::Tap, CommandShape::Point},
    {"down", ScriptOp::Down, CommandShape::FingerPoint},
    {"move", ScriptOp::Move, CommandShape::FingerPoint},
    {"up", ScriptOp::Up, CommandShape::FingerPoint},
    {"background", ScriptOp::Background, CommandShape::None},
    {"foreground", ScriptOp::Foreground, CommandShape::None},
    {"shot", ScriptOp::Shot, CommandShape::File},
    {"tree", ScriptOp::Tree, CommandShape::File},
    {"quit", ScriptOp::Quit, CommandShape::None},
    {"key", ScriptOp::KeyDown, CommandShape::Key},
    {"midi", ScriptOp::MidiOn, CommandShape::Midi},
    {"wheel", ScriptOp::Wheel, CommandShape::Wheel},
    {"drop", ScriptOp::Drop, CommandShape::File},
};

// A number within float range (coordinates are floats): strtod's underflow report is no error, so
// subnormal values such as 5e-324 are taken; values beyond a float's range are refused rather than
// turned into infinity.
bool parseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12x" leaves `end` short of the text's
    // end and is refused. Empty text needs its own test, because there `end` equals both the start
    // and the end. "inf" and "nan" do parse, and the finiteness test turns them away.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max())
        return false;
    out = value;
    return true;
}

// At most kQuoted bytes of a piece of the script for an error message, with the bytes that are not
// printable ASCII (and the quote and backslash) escaped, so a huge or binary line gives a short,
// readable error.
constexpr std::size_t kQuoted = 80;

// The limit counts bytes of input, not of output: 80 unprintable bytes give 320 characters, as
// each becomes a four-character escape, and then "..." if more text follows.
std::string excerpt(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kQuoted; ++i) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up, which would break
        // both the range tests and the table index below. Byte 0xc3 gives the digits at 12 and 3,
        // so it is written as \xc3.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kQuoted) out += "...";
    return out;
}

std::string quoted(const std::string& text) {
    // Appended piece by piece: GCC 12 reports a false overlap for "'" + ... in optimised builds.
    std::string out(1, '\'');
    out += excerpt(text);
    out += '\'';
    return out;
}

// Digits only, so a sign or a decimal point is refused. The limit of three characters keeps the
// value at 999 or less, which an int holds without overflow; leading zeros count towards it, so
// "007" is 7 and "0007" is refused.
bool parseFinger(const std::string& text, int& out) {
    if (text.empty() || text.size() > 3) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// 0 ... 127, the range of a MIDI note number and velocity.
bool parseMidiByte(const std::string& text, int& out) {
    // `out` is already written when a value from 128 to 999 is refused, so a caller must not use
    // it after false. parseScript drops the whole command in that case.
    return parseFinger(text, out) && out <= 127;
}

// Any run of white space separates words, including the '\r' that getline leaves on lines ending
// in CR LF. A line of blanks gives an empty list.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string timeText(double t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

}  // namespace

ScriptResult parseScript(const std::string& text, const std::string& name) {
    ScriptResult result;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    double lastTime = 0.0;
    // Each error leaves through here. The commands read so far are thrown away and `ok` keeps its
    // initial false; lineNumber is captured by reference, so the message names the line being read
    // at the time of the call.
    auto fail = [&](const std::string& message) {
        result.commands.clear();
        result.error = "pianogame: script " + name + " line " + std::to_string(lineNumber) + ": " + message;
        return result;
    };
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++lineNumber;
        // Without a '#', find gives npos and substr keeps the whole line. The cut is made before
        // the words are split, so a '#' inside a word also starts a comment.
        std::string line = raw.substr(0, raw.find('#'));
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        // At least three words are required here, which is what allows w[1], w[2] and w.begin() +
        // 3 to be used below without further checks.
        if (w[0] != "at" || w.size() < 3) return fail("expected \"at T COMMAND ARGS\", got " + quoted(line));
        ScriptCommand command;
        command.line = lineNumber;
        if (!parseNumber(w[1], command.time) || command.time < 0.0)
            return fail("bad time " + quoted(w[1]) + " (seconds, 0 or more)");
        // Equal times are allowed, so several commands can share one moment and keep their order
        // in the file. After "at 2 ..." another "at 2 ..." passes, while "at 1.5 ..." stops the
        // parse.
        if (command.time < lastTime)
            return fail("time " + excerpt(w[1]) + " is earlier than the line before (" + timeText(lastTime) +
                        ")");
        const CommandShape* shape = nullptr;
        for (const CommandShape& c : kCommands)
            if (w[2] == c.name) shape = &c;
        if (!shape) return fail("unknown command " + quoted(w[2]));
        command.op = shape->op;
        std::vector<std::string> args(w.begin() + 3, w.end());
        const std::string cmd = shape->name;
        switch (shape->args) {
            case CommandShape::None:
                if (!args.empty()) return fail("'" + cmd + "' takes no arguments");
                break;
            case CommandShape::File:
                if (args.size() != 1) return fail("'" + cmd + "' needs one file name");
                command.file = args[0];
                break;
            case CommandShape::Key: {
                if (args.size() < 2 || (args[0] != "down" && args[0] != "up" && args[0] != "repeat"))
                    return fail("'key' needs down, up or repeat and a key name");
                command.op = args[0] == "down" ? ScriptOp::KeyDown
                             : args[0] == "up" ? ScriptOp::KeyUp
                                               : ScriptOp::KeyRepeat;
                // SDL key names may hold single spaces ("Left Shift", "Keypad 1").
                std::string name;
                // The words are joined with one space each, so "Left   Shift" in the script still
                // becomes "Left Shift".
                for (std::size_t i = 1; i < args.size(); ++i) name += (i > 1 ? " " : "") + args[i];
                // A name SDL does not know would press nothing; a known one is kept as SDL spells
                // it ("a" is "A"), the name the screens look for.
                const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
                if (key == SDLK_UNKNOWN)
                    return fail("unknown key " + quoted(name) +
                                " (an SDL key name: A, Escape, Space, Left Shift)");
                command.file = SDL_GetKeyName(key);
                break;
            }
            case CommandShape::Midi: {
                const bool on = !args.empty() && args[0] == "on";
                // Handled before the on/off check below, which would refuse "pedal". A pedal with
                // any other argument falls through to that check and gets its error.
                if (args.size() == 2 && args[0] == "pedal" && (args[1] == "down" || args[1] == "up")) {
                    command.op = ScriptOp::MidiPedal;
                    command.velocity = args[1] == "down" ? 127 : 0;
                    break;
                }
                // The count depends on the first word: "on 60 100" has three arguments and "off
                // 60" has two. Passing this test guarantees that args[1] exists, and args[2] too
                // for "on".
                if (args.empty() || (!on && args[0] != "off") || args.size() != (on ? 3u : 2u))
                    return fail("'midi' needs \"on NOTE VELOCITY\", \"off NOTE\" or \"pedal down|up\"");
                command.op = on ? ScriptOp::MidiOn : ScriptOp::MidiOff;
                if (!parseMidiByte(args[1], command.note))
                    return fail("bad MIDI note " + quoted(args[1]) + " (0 to 127)");
                // Testing `on` first keeps args[2] from being read for "off", which has no such
                // argument; its velocity stays 0.
                if (on && !parseMidiByte(args[2], command.velocity))
                    return fail("bad velocity " + quoted(args[2]) + " (0 to 127)");
                break;
            }
            case CommandShape::Wheel: {
                double x = 0.0, y = 0.0, steps = 0.0;
                if (args.size() != 3) return fail("'wheel' needs X Y DY");
                if (!parseNumber(args[0], x)) return fail("bad X " + quoted(args[0]));
                if (!parseNumber(args[1], y)) return fail("bad Y " + quoted(args[1]));
                if (!parseNumber(args[2], steps))
                    return fail("bad DY " + quoted(args[2]) + " (wheel notches)");
                // parseNumber has already refused values beyond a float's range, so these
                // conversions cannot overflow.
                command.x = static_cast<float>(x);
                command.y = static_cast<float>(y);
                command.steps = static_cast<float>(steps);
                break;
            }
            case CommandShape::Point:
            case CommandShape::FingerPoint: {
                bool withFinger = shape->args == CommandShape::FingerPoint;
                std::size_t want = withFinger ? 3 : 2;
                if (args.size() != want) return fail("'" + cmd + "' needs " + (withFinger ? "F X Y" : "X Y"));
                if (withFinger && !parseFinger(args[0], command.finger))
                    return fail("bad finger " + quoted(args[0]) + " (a number from 0 to 999)");
                double x = 0.0, y = 0.0;
                // A finger number shifts the coordinates by one place: "tap 10 20" has X in
                // args[0], "down 1 10 20" has it in args[1]. For "tap" the command's finger stays
                // 0.
                const std::string& xs = args[withFinger ? 1 : 0];
                const std::string& ys = args[withFinger ? 2 : 1];
                if (!parseNumber(xs, x)) return fail("bad X " + quoted(xs));
                if (!parseNumber(ys, y)) return fail("bad Y " + quoted(ys));
                command.x = static_cast<float>(x);
                command.y = static_cast<float>(y);
                break;
            }
        }
        lastTime = command.time;
        result.commands.push_back(command);
    }
    result.ok = true;
    return result;
}

// stat comes first so that a missing or unreachable path is reported with the system's own reason.
// The file type is tested before the read, so a directory or a pipe is refused without being
// opened. An empty file is a valid script with no commands.
ScriptResult loadScript(const std::string& path) {
    ScriptResult result;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        result.error = "pianogame: cannot read script '" + path + "': " + std::strerror(errno);
        return result;
    }
    std::string text;
    if (!S_ISREG(info.st_mode) || !engine::readWholeFile(path, text)) {
        result.error = "pianogame: cannot read script '" + path + "': not a readable file";
        return result;
    }
    return parseScript(text, path);
}

}  // namespace host
