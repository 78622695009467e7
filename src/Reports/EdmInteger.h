#pragma once

#include <cstdint>
#include <string_view>

namespace pole {

// The whole number a non-empty EDM text begins with, as the Access and
// GeoPackage exports store it: leading blanks skipped, an optional sign,
// digits; whatever follows is ignored ("12.75" gives 12). A text without a
// leading whole number, or one outside minimum to maximum, throws a sentence
// that names the record and the export column, so the user knows which value
// to correct.
std::int64_t edmInteger(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t recordId,
                        std::string_view column);

}  // namespace pole
