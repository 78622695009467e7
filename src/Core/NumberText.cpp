#include "Core/NumberText.h"

#include <charconv>

namespace pole {

std::string shortestDecimalText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace pole
