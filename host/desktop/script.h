// Timed input scripts for the desktop program (--script FILE). One command per line:
//   at T COMMAND ARGS
// T is host clock time in seconds; lines come in time order; '#' starts a comment; blank lines
// are allowed. Commands: tap X Y | down F X Y | move F X Y | up F X Y | background | foreground |
// shot FILE.png | tree FILE.json | quit | key down NAME | key up NAME | key repeat NAME |
// midi on NOTE VELOCITY | midi off NOTE | midi pedal down | midi pedal up (the sustain pedal) |
// wheel X Y DY | drop FILE (a file dropped on the window). X, Y are canvas points (origin bottom-left),
// F a finger number, NAME an SDL key name (it may hold spaces: "Left Shift"), NOTE 0 ... 127,
// VELOCITY 0 ... 127, DY wheel notches (positive scrolls up). A command runs at the first frame
// whose host time is >= T.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class ScriptOp {
    Tap,
    Down,
    Move,
    Up,
    Background,
    Foreground,
    Shot,
    Tree,
    Quit,
    KeyDown,
    KeyUp,
    KeyRepeat,
    MidiOn,
    MidiOff,
    MidiPedal,  // the sustain pedal: velocity 127 down, 0 up
    Wheel,
    Drop
};

struct ScriptCommand {
    double time = 0.0;  // seconds of host time
    ScriptOp op = ScriptOp::Quit;
    int finger = 0;
    float x = 0.0f, y = 0.0f;
    std::string file;            // shot, tree and drop; the key name of key commands
    int note = 0, velocity = 0;  // midi commands
    float steps = 0.0f;          // wheel: notches, positive up
    int line = 0;                // 1-based line in the script
};

struct ScriptResult {
    bool ok = false;
    std::vector<ScriptCommand> commands;
    std::string error;  // one line: "pianogame: script NAME line N: ...", when !ok
};

// Parses the text of a script; `name` is used in error messages.
ScriptResult parseScript(const std::string& text, const std::string& name);

// Reads and parses the script file `path`.
ScriptResult loadScript(const std::string& path);

}  // namespace host
