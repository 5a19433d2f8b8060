// Turns the bytes of a picture file into an Image. The format is recognised from the content,
// not from the file name. Thread-safe: the texture loader calls it on its worker thread.
#pragma once

#include <string>

#include "engine/core/image.h"

namespace engine {

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;

    // Decodes `bytes`. On failure returns false and sets `error`. Only formats whose size
    // readSize() reads are decoded: anything else is refused, so a caller that checks the size
    // first can never be handed a picture bigger than it allowed.
    virtual bool decode(const std::string& bytes, Image& out, std::string& error) const = 0;

    // Reads only the width and height from the header, without decoding the pixels. False for
    // every format decode() refuses.
    virtual bool readSize(const std::string& bytes, int& width, int& height) const = 0;

    // Frees what decoding keeps for the calling thread (a backend's per-thread error text, say).
    // A worker thread that called decode() calls this last, just before it ends.
    virtual void releaseThread() const {}
};

}  // namespace engine
