/*
 * Scans the header fields in order and compares both names in lower case, so the first match wins.
 */
#include "Weather/NwsTransport.h"

#include "Core/Text.h"

namespace pole::weather {

std::optional<std::string> NwsReply::header(std::string_view name) const {
    const std::string wanted = asciiLower(name);
    for (const auto& [field, value] : headers) {
        if (asciiLower(field) == wanted) return value;
    }
    return std::nullopt;
}

}  // namespace pole::weather
