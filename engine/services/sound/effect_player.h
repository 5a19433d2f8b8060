// The audio-effect player the game uses: preload samples, play them fire-and-forget.
// Preloaded samples are decoded once and kept in memory; play() of a preloaded sample does no
// file or decode work. A missing or unreadable file, or a name outside the package, plays nothing
// and is only written once to the debug log. Every request is written to the audio log when one is
// open (JSON Lines, see audio_log.h), in the order made.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/services/sound/sound_device.h"

namespace engine {

class Files;
class AudioLog;

class EffectPlayer {
public:
    // `clock` gives the engine time of the current frame in seconds (0 before the first frame); it
    // is only called on the thread that constructs the player (the main thread). `device` may be
    // null: the player then logs every request and plays nothing. `pressGain` gives the gain of
    // the touch being handled (Director::pressGain) and is called on the main thread; without it
    // the gain is 1.
    EffectPlayer(const Files& files, std::unique_ptr<SoundDevice> device, std::function<double()> clock,
                 std::unique_ptr<AudioLog> audioLog, std::function<float()> pressGain = {});
    ~EffectPlayer();
    EffectPlayer(const EffectPlayer&) = delete;
    EffectPlayer& operator=(const EffectPlayer&) = delete;

    // Reads and decodes `path` (a package path such as "1111/c4.mp3") into the sample cache. Any
    // thread. Returns at once when the sample is cached, known to be missing, or being loaded by
    // another thread. A preload from another thread is logged with the time of the last frame
    // the main thread has seen (the clock is not read off the main thread).
    void preload(const std::string& path);

    // Plays `path` once (or looping) as a new voice that overlaps whatever sounds already. A sample
    // not yet cached is loaded now; when another thread is loading it at this moment, this waits
    // for that load (a few milliseconds) rather than drop the note. pitch: playback-rate factor;
    // pan: -1 left ... +1 right; gain: linear, times the press gain (a
    // soft MIDI key's touch). Main thread. Returns a voice id, or -1 when
    // nothing plays.
    int play(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
             float gain = 1.0f);

    // play() of a sample from `startSeconds` into it (a count-in resumed where it stood). Main thread.
    int playFrom(const std::string& path, double startSeconds);
    // Fades voice `voiceId` (from play()) out at once; nothing for -1 or a voice that has ended.
    // Main thread.
    void stop(int voiceId);

    // How long a damper takes to silence a released note, in seconds.
    static constexpr double kDamperSeconds = 0.15;
    // Damps voice `voiceId` as a piano's damper does: faded out over kDamperSeconds, or, while the
    // sustain pedal is down, once the pedal comes up. Nothing for -1. Main thread.
    void damp(int voiceId);
    // The sustain pedal (MIDI controller 64): while it is down, damped notes ring on; letting it
    // up damps them all. Main thread.
    void setSustainPedal(bool down);
    bool sustainPedal() const { return pedalDown_; }
    // The master volume: a linear gain on everything that sounds (1 at first). Main thread.
    void setMasterGain(float gain);

    // The background-music channel (the game plays no music; kept for the life-cycle calls).
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();

    // Called by the engine once per frame with the frame's dt in seconds. Main thread.
    void advance(double dt);

    // The sound device, or null when the game runs silently.
    SoundDevice* device() { return device_.get(); }
    // Whether `path` is decoded and cached. Any thread.
    bool isCached(const std::string& path) const;

private:
    int start(const std::string& path, bool loop, float pitch, float pan, float gain, double startSeconds);
    std::shared_ptr<const PcmSample> load(const std::string& path);
    std::shared_ptr<const PcmSample> readAndDecode(const std::string& path);
    double now();

    const Files& files_;
    std::unique_ptr<SoundDevice> device_;
    std::function<double()> clock_;
    std::function<float()> pressGain_;
    std::unique_ptr<AudioLog> audioLog_;
    std::thread::id mainThread_;
    std::atomic<double> lastClock_{0.0};
    bool pedalDown_ = false;
    std::vector<int> heldByPedal_;  // voices damped while the pedal was down

    mutable std::mutex cacheMutex_;
    std::condition_variable loaded_;
    std::unordered_map<std::string, std::shared_ptr<const PcmSample>> cache_;
    std::unordered_set<std::string> loading_;  // paths a thread is reading and decoding right now
    std::unordered_set<std::string> failed_;   // missing or unreadable: logged once, never retried
};

}  // namespace engine
