// ImageDecoder on SDL_image: the format is recognised from the bytes, pixels come out as RGBA.
// Only PNG, JPEG, GIF, BMP and WebP are decoded: the formats whose header readSize() parses.
#pragma once

#include <string>

#include "engine/services/pictures/image_decoder.h"

namespace engine {

class SdlImageDecoder : public ImageDecoder {
public:
    // Initialises SDL_image's codecs (main thread, before any loader thread starts).
    SdlImageDecoder();

    // Any thread.
    bool decode(const std::string& bytes, Image& out, std::string& error) const override;
    // Any thread. False for other formats and for truncated or zero-sized headers.
    bool readSize(const std::string& bytes, int& width, int& height) const override;
    // SDL_TLSCleanup(): SDL's per-thread state of the calling thread.
    void releaseThread() const override;
};

// The header parser behind readSize(), usable without SDL.
bool readPictureSize(const std::string& bytes, int& width, int& height);

}  // namespace engine
