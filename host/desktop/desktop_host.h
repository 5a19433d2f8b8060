// The desktop program's body: plays the part of the phone's host application. It makes the
// engine with the chosen backends, starts the game, feeds it input, life-cycle events and the
// clock, runs script commands and ends when the game, the window, a script or a signal says so.
#pragma once

#include "host/desktop/options.h"
#include "host/desktop/script.h"

namespace host {

// Runs the game with `options` and the parsed `script` (may be empty). Returns the exit code:
// 0 after a normal end; 1 when no display can be opened, the game cannot start, or a screenshot or
// tree dump could not be written. Main thread; call once per process.
int runDesktop(const Options& options, const std::vector<ScriptCommand>& script);

}  // namespace host
