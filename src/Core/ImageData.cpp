#include "Core/ImageData.h"

#include <algorithm>
#include <array>

namespace pole {

bool imageMatchesMime(const ImageData& image) noexcept {
    static constexpr std::array<std::uint8_t, 3> kJpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<std::uint8_t, 8> kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const auto startsWith = [&](const auto& signature) {
        return image.bytes.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), image.bytes.begin());
    };
    if (image.mimeType == "image/jpeg") return startsWith(kJpeg);
    if (image.mimeType == "image/png") return startsWith(kPng);
    return false;
}

}  // namespace pole
