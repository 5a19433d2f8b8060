// stb_image over a picture file held in memory, always to 8-bit RGBA.
#include "engine/backend/web/web_image_decoder.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#include <stb_image.h>

namespace engine {

namespace {
// Reads a picture's size or its pixels from bytes in memory, keeping no state of its own between
// calls. decode() goes through readSize() first, so both refuse empty input and input whose length
// does not fit the int stb_image takes.
bool fitsInt(const std::string& bytes) {
    return !bytes.empty() && bytes.size() <= static_cast<std::size_t>(INT_MAX);
}
const stbi_uc* data(const std::string& bytes) {
    return reinterpret_cast<const stbi_uc*>(bytes.data());
}
}  // namespace

bool WebImageDecoder::readSize(const std::string& bytes, int& width, int& height) const {
    int channels = 0;
    // The length check must come first: it guards the cast to int.
    return fitsInt(bytes) && stbi_info_from_memory(data(bytes), static_cast<int>(bytes.size()), &width,
                                                   &height, &channels) == 1;
}

bool WebImageDecoder::decode(const std::string& bytes, Image& out, std::string& error) const {
    int width = 0, height = 0, channels = 0;
    if (!readSize(bytes, width, height)) {
        error = "not a picture stb_image reads";
        return false;
    }
    // The final 4 forces four channels; `channels` receives the file's own count.
    stbi_uc* pixels =
        stbi_load_from_memory(data(bytes), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        error = std::string("cannot decode the picture: ") + stbi_failure_reason();
        return false;
    }
    out.width = width;
    out.height = height;
    // Widened before multiplying, so the byte count is not computed in int. The copy lets
    // stb_image's buffer be freed next.
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace engine
