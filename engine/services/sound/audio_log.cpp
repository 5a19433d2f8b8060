// Audio log writer: JSON Lines, flushed per line so a crash keeps what was requested.
#include "engine/services/sound/audio_log.h"

#include "engine/core/json_text.h"

namespace engine {

// Formats each audio request as one line of JSON and appends it to a file held open for the
// object's life. The request methods build the whole line first and pass it to writeLine, which
// writes it under the mutex, so lines from different threads cannot interleave. Opening empties an
// earlier log of that name; if it fails, file_ stays null and later requests are dropped silently.
AudioLog::AudioLog(const std::string& file) {
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) std::fprintf(stderr, "cannot open audio log %s\n", file.c_str());
}

AudioLog::~AudioLog() {
    if (file_) std::fclose(file_);
}

void AudioLog::preload(double time, const std::string& path) {
    writeLine("{\"t\": " + jsonNumber(time) + ", \"op\": \"preload\", \"path\": " + jsonQuote(path) + "}");
}

void AudioLog::play(double time, const std::string& path, bool loop, float pitch, float pan, float gain,
                    double from) {
    // A start of 0 or less leaves "from" out, so only plays that begin inside the sample carry it.
    writeLine("{\"t\": " + jsonNumber(time) + ", \"op\": \"play\", \"path\": " + jsonQuote(path) +
              ", \"loop\": " + (loop ? "true" : "false") + ", \"pitch\": " + jsonNumber(pitch) +
              ", \"pan\": " + jsonNumber(pan) + ", \"gain\": " + jsonNumber(gain) +
              (from > 0.0 ? ", \"from\": " + jsonNumber(from) : std::string()) + "}");
}

void AudioLog::stop(double time, int voice) {
    writeLine("{\"t\": " + jsonNumber(time) + ", \"op\": \"stop\", \"voice\": " + std::to_string(voice) +
              "}");
}

void AudioLog::damp(double time, int voice) {
    writeLine("{\"t\": " + jsonNumber(time) + ", \"op\": \"damp\", \"voice\": " + std::to_string(voice) +
              "}");
}

void AudioLog::writeLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace engine
