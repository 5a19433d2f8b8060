// The browser's program: starts the game on the page, and exports what the page's tests read.
#include <emscripten/emscripten.h>

#include "host/web/web_host.h"

extern "C" {
// Frames drawn so far (a double, as JavaScript numbers are).
EMSCRIPTEN_KEEPALIVE double piano_frames_drawn() {
    return static_cast<double>(host::webFramesDrawn());
}
// The scene tree as JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* piano_tree_dump() {
    return host::webTreeDump();
}
}

int main() {
    host::startWebGame();
    return 0;
}
