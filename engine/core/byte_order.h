// Unsigned integers read from bytes in a file's own order, for the decoders that look inside file
// headers (WAV chunks, picture sizes). The caller makes sure the bytes are there.
#pragma once

#include <cstdint>

namespace engine {

inline std::uint32_t le16(const unsigned char* p) {
    return (std::uint32_t(p[1]) << 8) | p[0];
}
inline std::uint32_t le24(const unsigned char* p) {
    return (std::uint32_t(p[2]) << 16) | le16(p);
}
inline std::uint32_t le32(const unsigned char* p) {
    return (std::uint32_t(p[3]) << 24) | le24(p);
}
inline std::uint32_t be16(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}
inline std::uint32_t be32(const unsigned char* p) {
    return (be16(p) << 16) | be16(p + 2);
}

}  // namespace engine
