/*
 * Tells whether a header's township, range and section are all present, within 1 to 999, 999 and
 * 36, with valid upper-case directions.
 */
#include "Core/Inspection.h"

namespace pole {

bool Header::completeLocation() const {
    const auto within = [](const std::optional<std::int32_t>& value, std::int32_t high) {
        return value && *value >= 1 && *value <= high;
    };
    return within(township, 999) && within(rangeNumber, 999) && within(section, 36) &&
           (townshipDirection == "N" || townshipDirection == "S") && (rangeDirection == "E" || rangeDirection == "W");
}

}  // namespace pole
