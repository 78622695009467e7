/*
 * Converts between hours text and whole counts of quarter hours and adds up a week; nothing is
 * stored between calls, and a count from 0 to 96 survives formatting and parsing unchanged.
 */
#include "Timesheets/QuarterHours.h"

#include "Core/Text.h"

#include <array>

namespace pole::timesheet {

namespace {

constexpr std::array<std::string_view, 4> kFractionTexts{"", ".25", ".5", ".75"};

std::optional<std::int32_t> fractionQuarters(std::string_view fraction) {
    if (fraction == "0" || fraction == "00") return 0;
    if (fraction == "25") return 1;
    if (fraction == "5" || fraction == "50") return 2;
    if (fraction == "75") return 3;
    return std::nullopt;
}

}  // namespace

std::string formatQuarterHours(std::int32_t quarters) {
    // Widened, so that the sign of the smallest count can be taken off.
    const std::int64_t value = quarters;
    const std::int64_t magnitude = value < 0 ? -value : value;
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / 4);
    // The remainder of the magnitude stays within 0 to 3 even for a negative count: -34 gives 8
    // and remainder 2, hence "-8.5".
    text += kFractionTexts[static_cast<std::size_t>(magnitude % 4)];
    return text;
}

std::optional<std::int32_t> parseQuarterHours(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::size_t point = text.find('.');
    // Without a point, find returns npos and substr takes the whole text; ".5" leaves this part
    // empty.
    const std::string_view whole = text.substr(0, point);
    std::int32_t hours = 0;
    if (!whole.empty()) {
        const std::optional<std::int32_t> digits = parseDigits(whole);
        // Capping before the multiplication by 4 rules out overflow. "24.25" gets past this test
        // and is refused below, as 97 quarters.
        if (!digits || *digits > 24) return std::nullopt;
        hours = *digits;
    }
    std::int32_t quarters = hours * 4;
    if (point != std::string_view::npos) {
        const std::optional<std::int32_t> fraction = fractionQuarters(text.substr(point + 1));
        if (!fraction) return std::nullopt;
        quarters += *fraction;
    }
    if (quarters > kQuartersPerDay) return std::nullopt;
    return quarters;
}

std::int32_t totalQuarters(const WeekQuarters& days) noexcept {
    std::int32_t total = 0;
    for (const std::optional<std::int32_t>& day : days) total += day.value_or(0);
    return total;
}

}  // namespace pole::timesheet
