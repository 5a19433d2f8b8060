// Pictures decoded in the browser build with stb_image (PNG, JPEG, BMP, GIF, TGA): the web
// toolchain has no SDL_image. Thread-safe.
#pragma once

#include "engine/services/pictures/image_decoder.h"

namespace engine {

class WebImageDecoder : public ImageDecoder {
public:
    bool decode(const std::string& bytes, Image& out, std::string& error) const override;
    bool readSize(const std::string& bytes, int& width, int& height) const override;
};

}  // namespace engine
