// The audio-effect player the game uses: preload samples, play them fire-and-forget.
// Preloaded samples are decoded once and kept in memory; play() of a preloaded sample does no
// file or decode work. A missing or unreadable file plays nothing and reports nothing to the player.
// Every request is written to the audio log when one is open (JSON Lines, see audio_log.h).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/services/sound_device.h"

namespace engine {

class Files;
class AudioLog;

class EffectPlayer {
public:
    // `clock` gives the engine time of the current frame in seconds (0 before the first frame).
    EffectPlayer(const Files& files, std::unique_ptr<SoundDevice> device, std::function<double()> clock,
                 std::unique_ptr<AudioLog> audioLog);
    ~EffectPlayer();

    // Reads and decodes `path` (a package path) into the sample cache. Any thread.
    void preload(const std::string& path);

    // Plays `path`; a sample not yet preloaded is loaded now. Main thread. Returns a voice id or -1.
    int play(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);

    // The background-music channel (the game plays no music; kept for the life-cycle calls).
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();

    // Called by the engine once per frame with the frame's dt. Main thread.
    void advance(double dt);

    SoundDevice& device() { return *device_; }

private:
    std::shared_ptr<const SampleBuffer> load(const std::string& path);

    const Files& files_;
    std::unique_ptr<SoundDevice> device_;
    std::function<double()> clock_;
    std::unique_ptr<AudioLog> audioLog_;
    std::mutex cacheMutex_;
    std::unordered_map<std::string, std::shared_ptr<const SampleBuffer>> cache_;
};

}  // namespace engine
