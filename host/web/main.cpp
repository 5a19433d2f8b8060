// The browser's program: starts the game on the page, and exports what the page's tests read.
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/services/sound/sound_decoder.h"
#include "engine/services/store/files.h"
#include "host/web/web_host.h"

extern "C" {
// Frames drawn so far (a double, as JavaScript numbers are).
EMSCRIPTEN_KEEPALIVE double piano_frames_drawn() {
    return static_cast<double>(host::webFramesDrawn());
}
// The engine's time of the last frame, in seconds: what a test times its input against.
EMSCRIPTEN_KEEPALIVE double piano_clock() {
    return host::webClock();
}
// Milliseconds the page spent in the frame `back` frames ago (0 the last; -1 when none is kept).
EMSCRIPTEN_KEEPALIVE double piano_frame_cost_ms(int back) {
    return host::webFrameCostMs(back);
}
// Bytes of the wasm memory that malloc has handed out and not taken back.
EMSCRIPTEN_KEEPALIVE double piano_heap_in_use() {
    return static_cast<double>(mallinfo().uordblks);
}
// The scene tree as JSON text, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* piano_tree_dump() {
    return host::webTreeDump();
}
// A package sound (e.g. "1111/c4.mp3") decoded as the game decodes it, at the file's own rate:
// frames, channels, rate, then the interleaved values; valid until the next call. Frames is 0
// when the file does not decode. For the tests that compare it with the desktop's decoder.
EMSCRIPTEN_KEEPALIVE const float* piano_web_decode(const char* path) {
    static std::vector<float> decoded;
    std::string error;
    const auto sample = engine::decodeSound(engine::Engine::get().files().read(path), error);
    decoded.assign(3, 0.0f);
    if (!sample) return decoded.data();
    decoded = {static_cast<float>(sample->frames()), static_cast<float>(sample->channels),
               static_cast<float>(sample->sampleRate)};
    decoded.insert(decoded.end(), sample->samples.begin(), sample->samples.end());
    return decoded.data();
}
}

int main() {
    host::startWebGame();
    return 0;
}
