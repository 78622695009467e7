#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole {

// An encoded image on its way between the camera, photo slots and exports.
struct ImageData {
    std::string mimeType;  // "image/jpeg" or "image/png"
    std::vector<std::uint8_t> bytes;
};

// The largest photograph or drawing file the program reads or stores.
inline constexpr std::size_t kImageByteLimit = 104'857'600;

// True when the bytes begin with the signature of the declared type: FF D8 FF
// for exactly "image/jpeg", the eight-byte PNG signature for exactly "image/png".
bool imageMatchesMime(const ImageData& image) noexcept;

}  // namespace pole
