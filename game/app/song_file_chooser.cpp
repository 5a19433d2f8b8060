// The host's file chooser for the player's MIDI files, set at start-up where there is one.
#include "game/app/song_file_chooser.h"

#include <utility>

namespace {
std::function<void()> g_chooser;
}

void setSongFileChooser(std::function<void()> open) {
    g_chooser = std::move(open);
}

bool hasSongFileChooser() {
    return static_cast<bool>(g_chooser);
}

void openSongFileChooser() {
    if (g_chooser) g_chooser();
}
