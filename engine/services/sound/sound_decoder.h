// Decoding of sound files held in memory: WAV, Ogg Vorbis (libvorbisfile) and MP3 (libmpg123),
// the format told by the content, not by the name. Needs no audio device, so the headless device,
// the package checks and the tools decode exactly as the game does. Thread-safe.
#pragma once

#include <memory>
#include <string>

#include "engine/services/sound/sound_device.h"

namespace engine {

// Decodes `bytes` into float frames (1 or 2 channels; the first two of a file with more) at the
// file's own rate. Returns null and sets `error` for bytes that are not a readable sound, or that
// decode to more than ten minutes of audio.
std::shared_ptr<SampleBuffer> decodeSound(const std::string& bytes, std::string& error);

// As above, then converted once to `rate` frames per second when the file's rate differs.
std::shared_ptr<SampleBuffer> decodeSound(const std::string& bytes, int rate, std::string& error);

// The container the bytes hold: "wav", "ogg", "mp3", or "" when none is recognised.
const char* soundFormatOf(const std::string& bytes);

}  // namespace engine
