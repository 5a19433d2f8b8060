// Command-line options of the desktop program. Parsing reports the first problem as one line
// ("pianogame: ...") so the program can print it and exit with code 2.
#pragma once

#include <string>
#include <vector>

namespace host {

struct Options {
    bool headless = false;    // --headless: software rendering in memory, recorded sound
    double fixedDt = 0.0;     // --fixed-dt SECONDS: exact step per frame; 0 = real-time clock
    std::string script;       // --script FILE: timed input, see script.h
    std::string audioLog;     // --audio-log FILE: every preload and play, JSON Lines
    std::string audioWav;     // --audio-wav FILE: the mixed sound of a headless run
    std::string assets;       // --assets DIR: the package folder
    std::string writable;     // --writable DIR: empty = the per-user default
    std::string log;          // --log FILE: the debug log
    std::string scoreServer;  // --score-server URL: base address; empty = the built-in server
    std::string
        scoreSite;  // --score-site DIR: what the built-in server serves; empty = "scores" beside the assets
    double httpConnectTimeout = 0.0;  // --http-connect-timeout S: replaces the game's; 0 = the game's
    double httpReadTimeout = 0.0;     // --http-read-timeout S: replaces the game's; 0 = the game's
    std::string importFile;           // --import FILE.mid: a MIDI file for the player's own songs
    int importTrack = 0;              // --track N (with --import): the melody's track, from 1; 0 = chosen
    bool help = false;                // --help, -h
    bool version = false;             // --version
};

struct OptionsResult {
    bool ok = false;
    Options options;
    std::string error;  // one line, when !ok
};

// Parses `args` (without the program name). `defaultAssets` is the package folder used when
// --assets is not given. Options may be written "--name value" or "--name=value".
OptionsResult parseOptions(const std::vector<std::string>& args, const std::string& defaultAssets);

// The --help text.
std::string usage();

}  // namespace host
