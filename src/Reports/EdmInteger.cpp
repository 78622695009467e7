#include "Reports/EdmInteger.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace pole {

std::int64_t edmInteger(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t recordId,
                        std::string_view column) {
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos) at = text.size();
    // from_chars takes a minus sign but not a plus sign.
    if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-') ++at;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value, 10);
    if (error == std::errc::invalid_argument) {
        throw std::runtime_error(
            fmt::format("Record {} cannot be exported: its EDM value in the column \"{}\" "
                        "does not begin with a whole number.",
                        recordId, column));
    }
    if (error == std::errc::result_out_of_range || value < minimum || value > maximum) {
        throw std::runtime_error(
            fmt::format("Record {} cannot be exported: its EDM value in the column \"{}\" "
                        "is outside the range the export can store.",
                        recordId, column));
    }
    return value;
}

}  // namespace pole
