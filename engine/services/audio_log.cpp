// Audio log writer: JSON Lines, flushed per line so a crash keeps what was requested.
#include "engine/services/audio_log.h"

#include <charconv>
#include <cmath>

namespace engine {

// Writes each preload or play request as one JSON object on its own line, starting from an emptied
// file. The request methods build the whole line from quote() and number() first, then writeLine()
// takes the mutex, so lines from different threads do not mix. If the file cannot be opened, that
// is reported once here and later writes do nothing.
AudioLog::AudioLog(const std::string& file) {
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) std::fprintf(stderr, "cannot open audio log %s\n", file.c_str());
}

AudioLog::~AudioLog() {
    if (file_) std::fclose(file_);
}

std::string AudioLog::quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string AudioLog::number(double value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    char buf[64];
    // Gives the shortest text that reads back as the same double, whatever the locale.
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

void AudioLog::preload(double time, const std::string& path) {
    writeLine("{\"t\": " + number(time) + ", \"op\": \"preload\", \"path\": " + quote(path) + "}");
}

void AudioLog::play(double time, const std::string& path, bool loop, float pitch, float pan, float gain) {
    writeLine("{\"t\": " + number(time) + ", \"op\": \"play\", \"path\": " + quote(path) +
              ", \"loop\": " + (loop ? "true" : "false") + ", \"pitch\": " + number(pitch) +
              ", \"pan\": " + number(pan) + ", \"gain\": " + number(gain) + "}");
}

void AudioLog::writeLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace engine
