// The audio log (--audio-log): one JSON object per preload, play or stop request, in the order made.
//   {"t": T, "op": "preload", "path": P}
//   {"t": T, "op": "play", "path": P, "loop": false, "pitch": 1, "pan": 0, "gain": 1}
//   (a play that begins S seconds into the sample ends with , "from": S)
//   {"t": T, "op": "stop", "voice": V}   (V: the voice number the player handed out)
//   {"t": T, "op": "damp", "voice": V}   (a released key's note, damped: see EffectPlayer::damp)
// T is the engine time of the frame in which the request was made (0 before the first frame).
// Thread-safe: preloads are logged from the preload thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace engine {

class AudioLog {
public:
    explicit AudioLog(const std::string& file);
    ~AudioLog();
    AudioLog(const AudioLog&) = delete;
    AudioLog& operator=(const AudioLog&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    void preload(double time, const std::string& path);
    void play(double time, const std::string& path, bool loop, float pitch, float pan, float gain,
              double from = 0.0);
    void stop(double time, int voice);
    void damp(double time, int voice);

private:
    void writeLine(const std::string& line);

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace engine
