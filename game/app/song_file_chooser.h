// A host that can open the system's file chooser for the player's MIDI files (the browser, where a
// file cannot be named on a command line and a phone cannot drag one) sets this once at start-up;
// the song list then offers it. Unset on the desktop. Main thread.
#pragma once

#include <functional>

// Opens the chooser; the host imports what the player picks. Called from a touch's handler, since a
// browser opens its chooser only shortly after the player's own touch.
void setSongFileChooser(std::function<void()> open);
// Whether a chooser is set.
bool hasSongFileChooser();
// Opens the chooser; nothing without one.
void openSongFileChooser();
