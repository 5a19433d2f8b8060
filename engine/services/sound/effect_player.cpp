// Sample cache and voice starts over a SoundDevice (see effect_player.h). Loads run outside the
// cache lock, so the main thread's plays of cached samples never wait for the preload thread.
#include "engine/services/sound/effect_player.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/services/sound/audio_log.h"
#include "engine/services/store/files.h"

namespace engine {

// Turns requests for sounds by path into voices on a sound device, with a cache of decoded samples
// in between. play and playFrom both go through start, which logs the request, gets the sample
// from load and hands it to the device; preload fills the same cache ahead of time. cacheMutex_
// guards the cached, loading and failed paths, while the pedal state has no lock and belongs to
// the main thread.
EffectPlayer::EffectPlayer(const Files& files, std::unique_ptr<SoundDevice> device,
                           std::function<double()> clock, std::unique_ptr<AudioLog> audioLog,
                           std::function<float()> pressGain)
    : files_(files),
      device_(std::move(device)),
      clock_(std::move(clock)),
      pressGain_(std::move(pressGain)),
      audioLog_(std::move(audioLog)),
      mainThread_(std::this_thread::get_id()) {
    // Gives lastClock_ a first value, which a preload from another thread may need before the
    // first advance.
    now();
}

EffectPlayer::~EffectPlayer() {
    // The device goes first: it stops mixing and lets go of the voices' samples.
    device_.reset();
}

double EffectPlayer::now() {
    if (std::this_thread::get_id() != mainThread_) return lastClock_.load();
    double t = clock_ ? clock_() : 0.0;
    lastClock_.store(t);
    return t;
}

void EffectPlayer::preload(const std::string& path) {
    if (audioLog_) audioLog_->preload(now(), path);
    if (!device_) return;
    std::unique_lock<std::mutex> lock(cacheMutex_);
    // This check only avoids waiting in load; another thread can claim the path after the unlock,
    // so load checks again.
    if (cache_.count(path) || failed_.count(path) || loading_.count(path)) return;
    lock.unlock();
    load(path);
}

int EffectPlayer::play(const std::string& path, bool loop, float pitch, float pan, float gain) {
    return start(path, loop, pitch, pan, gain, 0.0);
}

int EffectPlayer::playFrom(const std::string& path, double startSeconds) {
    return start(path, false, 1.0f, 0.0f, 1.0f, startSeconds);
}

void EffectPlayer::stop(int voiceId) {
    if (voiceId < 0) return;
    if (audioLog_) audioLog_->stop(now(), voiceId);
    if (device_) device_->stop(voiceId);
}

void EffectPlayer::damp(int voiceId) {
    if (voiceId < 0) return;
    // A held note is not logged yet: its damp line gets the time at which the pedal comes up.
    if (pedalDown_) {
        heldByPedal_.push_back(voiceId);
        return;
    }
    if (audioLog_) audioLog_->damp(now(), voiceId);
    if (device_) device_->stop(voiceId, kDamperSeconds);
}

void EffectPlayer::setSustainPedal(bool down) {
    // Must change before the loop below, or damp would put each voice straight back into
    // heldByPedal_.
    pedalDown_ = down;
    if (down) return;
    std::vector<int> held;
    held.swap(heldByPedal_);
    for (int voice : held) damp(voice);
}

void EffectPlayer::setMasterGain(float gain) {
    if (device_) device_->setMasterGain(gain);
}

int EffectPlayer::start(const std::string& path, bool loop, float pitch, float pan, float gain,
                        double startSeconds) {
    // A soft MIDI key plays the game's sounds softer without the game passing the gain on.
    if (pressGain_) gain *= pressGain_();
    // Logged before the device check and the load, so plays that yield no voice appear too. The
    // gain includes the press gain: 0.8 with a press gain of 0.5 is logged as 0.4.
    if (audioLog_) audioLog_->play(now(), path, loop, pitch, pan, gain, startSeconds);
    if (!device_) return -1;
    std::shared_ptr<const PcmSample> sample = load(path);
    if (!sample) return -1;
    VoiceRequest request;
    request.loop = loop;
    request.pitch = pitch;
    request.pan = pan;
    request.gain = gain;
    request.startSeconds = startSeconds;
    int voice = device_->start(std::move(sample), request);
    if (voice < 0) logTagged(LogPriority::Debug, "audio", "no voice free for %s", path.c_str());
    return voice;
}

std::shared_ptr<const PcmSample> EffectPlayer::load(const std::string& path) {
    std::unique_lock<std::mutex> lock(cacheMutex_);
    // Each wake-up checks everything again, because loaded_ is shared by all paths and may signal
    // a different sample.
    for (;;) {
        auto found = cache_.find(path);
        if (found != cache_.end()) return found->second;
        if (failed_.count(path)) return nullptr;
        if (!loading_.count(path)) break;
        loaded_.wait(lock);  // another thread is decoding this very sample
    }
    // Claims the path before the lock is released, so no second thread decodes it.
    loading_.insert(path);
    lock.unlock();
    std::shared_ptr<const PcmSample> sample;
    // An exception must not escape here: the path would stay in loading_ and its waiters would
    // never finish. It ends as a null sample and so as a failed path.
    try {
        sample = readAndDecode(path);
    } catch (const std::exception& e) {
        logTagged(LogPriority::Debug, "audio", "sound %s could not be loaded: %s", path.c_str(), e.what());
    }
    lock.lock();
    loading_.erase(path);
    if (sample) {
        cache_[path] = sample;
    } else {
        failed_.insert(path);
    }
    loaded_.notify_all();
    return sample;
}

// Runs without the cache lock and needs a device, which preload and start check before they call
// load.
std::shared_ptr<const PcmSample> EffectPlayer::readAndDecode(const std::string& path) {
    // Only package files are samples: an absolute name or one climbing out with ".." is refused.
    if (path.empty() || path.front() == '/' || files_.resolve(path).empty()) {
        logTagged(LogPriority::Debug, "audio", "sound %s is not a package file", path.c_str());
        return nullptr;
    }
    std::string bytes = files_.read(path);
    // An empty file counts as missing.
    if (bytes.empty()) {
        logTagged(LogPriority::Debug, "audio", "sound %s is missing", path.c_str());
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const PcmSample> sample = device_->decode(bytes, error);
    if (!sample)
        logTagged(LogPriority::Debug, "audio", "sound %s cannot be decoded: %s", path.c_str(), error.c_str());
    return sample;
}

bool EffectPlayer::isCached(const std::string& path) const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    return cache_.count(path) != 0;
}

void EffectPlayer::pauseBackgroundMusic() {
    if (device_) device_->pauseMusic();
}

void EffectPlayer::resumeBackgroundMusic() {
    if (device_) device_->resumeMusic();
}

void EffectPlayer::advance(double dt) {
    if (device_) device_->advance(dt);
    // Refreshes lastClock_ even in frames without a request, so preloads from other threads get a
    // recent time.
    now();
}

}  // namespace engine
