#pragma once

#include <cstdint>
#include <string_view>

namespace pole {

inline constexpr std::uint64_t kFnv1aOffsetBasis = 14695981039346656037ULL;
inline constexpr std::uint64_t kFnv1aPrime = 1099511628211ULL;

// 64-bit FNV-1a over the bytes exactly as they are.
constexpr std::uint64_t fnv1a64(std::string_view bytes) noexcept {
    std::uint64_t hash = kFnv1aOffsetBasis;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnv1aPrime;
    }
    return hash;
}

// 64-bit FNV-1a over the bytes, with every CR LF pair hashed as a single LF:
// a reference file names the same version whichever line ends it was saved
// with. Lone CRs are hashed as they are.
constexpr std::uint64_t fnv1a64LineText(std::string_view text) noexcept {
    std::uint64_t hash = kFnv1aOffsetBasis;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= kFnv1aPrime;
    }
    return hash;
}

}  // namespace pole
