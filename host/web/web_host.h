// The browser's host: engine set-up with the web backends, the game's start, the frame loop on the
// browser's animation frames, the page's touches, mouse, keys, MIDI keyboards and visibility into the
// engine.
#pragma once

namespace host {

// Starts the game on the page's canvas ("#canvas") and returns at once: the browser calls the
// frame loop from then on. The page keeps the game for as long as it is open.
void startWebGame();

// For the page's tests (reached through the exports of main.cpp): frames drawn so far, the game's
// clock, and the scene tree as the desktop's `tree` script command writes it.
unsigned long long webFramesDrawn();
double webClock();  // the engine's time in seconds, the sum of every frame's dt
const char* webTreeDump();
// For the benchmark: how long the page's thread spent in the frame `framesBack` frames ago (0 the
// last one, up to 4095), in milliseconds; -1 when there is none.
double webFrameCostMs(int framesBack);

}  // namespace host
