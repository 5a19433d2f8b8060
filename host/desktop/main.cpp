// The desktop program `pianogame`: parses the options and the script, then runs the game.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/store/files.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/options.h"
#include "host/desktop/script.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The package beside the installed program, else the source tree's (a build run where it was built).
    host::OptionsResult parsed = host::parseOptions(
        args, engine::Files::installedFolder(PIANO_PACKAGE_FROM_PROGRAM, PIANO_ASSETS_DIR));
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    const host::Options& options = parsed.options;
    if (options.help) {
        std::fputs(host::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pianogame %s\n", PIANO_VERSION);
        return 0;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(options.assets, ec)) {
        std::fprintf(stderr, "pianogame: assets folder '%s' not found (see --assets)\n",
                     options.assets.c_str());
        return 2;
    }
    std::vector<host::ScriptCommand> script;
    if (!options.script.empty()) {
        host::ScriptResult loaded = host::loadScript(options.script);
        if (!loaded.ok) {
            std::fprintf(stderr, "%s\n", loaded.error.c_str());
            return 2;
        }
        script = std::move(loaded.commands);
    }
    return host::runDesktop(options, script);
}
