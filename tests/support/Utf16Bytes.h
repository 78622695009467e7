#pragma once

#include "Core/Text.h"

#include <string>
#include <string_view>

namespace pole::test {

// UTF-8 text as UTF-16 bytes behind a byte-order mark, the way a Windows
// editor saves a document as "Unicode" (little-endian) or "Unicode big endian".
inline std::string utf16WithBom(std::string_view utf8, bool bigEndian = false) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : toUtf16(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace pole::test
