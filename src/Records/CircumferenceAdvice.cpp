#include "Records/CircumferenceAdvice.h"

#include <algorithm>

namespace pole {

std::string formatHundredths(std::int64_t hundredths) {
    std::string sign;
    std::uint64_t value = static_cast<std::uint64_t>(hundredths);
    if (hundredths < 0) {
        sign = "-";
        value = 0 - value;
    }
    const std::uint64_t cents = value % 100;
    return sign + std::to_string(value / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

ReferenceCheck circumferenceUnavailable(const std::string& species, const std::string& poleClass,
                                        const std::string& height) {
    return {0, "Circumference check unavailable for species " + species + ", class " + poleClass + ", height " +
                   height +
                   " ft. No matching published reference is installed; no range was inferred. You may continue."};
}

ReferenceCheck circumferenceAdviceText(const CircumferenceReferenceRow& row, std::int32_t entered) {
    const std::int64_t sixFoot = row.sixFootMinHundredths;
    const std::int64_t top = row.topMinHundredths;
    const std::int64_t height = row.heightFt;
    // Six feet above the butt the range is widened by a fifth, but at least 7 inches.
    const std::int64_t widened = sixFoot + std::max<std::int64_t>(700, (sixFoot + 4) / 5);

    std::int64_t lower = 0;
    std::int64_t upper = 0;
    if (row.groundlineDepthHundredthsFt == 600) {
        lower = sixFoot * 98 / 100;
        upper = widened;
    } else {
        // A straight taper from the top minimum at the top to the widened limit
        // six feet above the butt, extended to the butt; it needs a pole taller
        // than six feet.
        if (height <= 6) return circumferenceUnavailable(row.species, row.poleClass, std::to_string(row.heightFt));
        const std::int64_t span = (height - 6) * 100;
        const __int128 numerator =
            static_cast<__int128>(top + 1) * span - 1 + static_cast<__int128>(100 * height) * (widened - top);
        lower = top;
        upper = static_cast<std::int64_t>(numerator / span);
    }

    const bool within = lower <= entered && entered <= upper;
    std::string message = within ? "Within groundline circumference entry screening range. "
                                 : "Circumference entered is out of range for groundline entry screening. ";
    message += "Species " + row.species + ", class " + row.poleClass + ", height " + std::to_string(row.heightFt) +
               " ft: entered " + formatHundredths(entered) + " in; reference " + formatHundredths(lower) + "-" +
               formatHundredths(upper) + " in.\n\nSource: USDA RUS Bulletin 1728F-700";
    return {within ? 1 : 2, std::move(message)};
}

}  // namespace pole
