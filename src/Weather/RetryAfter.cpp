/*
 * Turns a "Retry-After" value into a number of seconds to wait. retryAfterSeconds tries a plain
 * count first and then parseHttpDate, which tries three date forms in turn. Each form parser works
 * on its own copy of the view and eats it from the front with the take helpers, giving up at the
 * first mismatch, so a failed form leaves the text whole for the next one. Text that fits no form
 * ends in the default wait.
 */
#include "Weather/RetryAfter.h"

#include "Core/CivilDate.h"
#include "Core/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace pole::weather {

namespace {

// Values this long do not fit the header buffer the delay was designed around.
constexpr std::size_t kLongestValue = 99;

constexpr std::array<std::string_view, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                    "Friday", "Saturday", "Sunday"};
// The order matters: takeMonth derives the month number from the position.
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// All digits to a count, held at the largest count instead of wrapping.
std::optional<std::uint64_t> saturatingDigits(std::string_view text) {
    // all_of is true for an empty range, so without the first test an empty text would count as 0.
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. The largest
        // count ends in 1615: with 1844674407370955161 so far, a next digit 5 still fits exactly,
        // while a 6 returns the largest count.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}

// Exactly n digits at the front of the text, consumed.
std::optional<int> takeDigits(std::string_view& text, std::size_t n) {
    if (text.size() < n) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    // Reached only when all n digits were there, so a failed call leaves the text unchanged.
    text.remove_prefix(n);
    return value;
}

bool take(std::string_view& text, std::string_view expected) {
    // substr shortens itself when less text is left, so a text that is too short compares unequal
    // instead of being read past its end.
    if (text.substr(0, expected.size()) != expected) return false;
    text.remove_prefix(expected.size());
    return true;
}

// Consumes the first name that fits. No name in either day list is the beginning of another in
// that list, so their order does not affect the match.
template <std::size_t N>
bool takeName(std::string_view& text, const std::array<std::string_view, N>& names) {
    for (const std::string_view name : names) {
        if (take(text, name)) return true;
    }
    return false;
}

std::optional<int> takeMonth(std::string_view& text) {
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (take(text, kMonths[i])) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::optional<TimeOfDay> takeTime(std::string_view& text) {
    const auto hour = takeDigits(text, 2);
    if (!hour || !take(text, ":")) return std::nullopt;
    const auto minute = takeDigits(text, 2);
    if (!minute || !take(text, ":")) return std::nullopt;
    const auto second = takeDigits(text, 2);
    // A second of 60 is let through because a leap second is written that way; secondsOf then
    // counts it as the start of the next minute.
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    return TimeOfDay{*hour, *minute, *second};
}

std::optional<std::int64_t> secondsOf(std::int64_t year, int month, int day, TimeOfDay time) {
    // The month comes from takeMonth and is already 1 to 12, so only the day needs a check.
    if (day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return ((daysFromCivil(year, month, day) * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::int64_t> imfFixdate(std::string_view text) {
    // The weekday must be one of the names but is not compared with the date.
    if (!takeName(text, kDays) || !take(text, ", ")) return std::nullopt;
    const auto day = takeDigits(text, 2);
    if (!day || !take(text, " ")) return std::nullopt;
    const auto month = takeMonth(text);
    if (!month || !take(text, " ")) return std::nullopt;
    const auto year = takeDigits(text, 4);
    if (!year || !take(text, " ")) return std::nullopt;
    const auto time = takeTime(text);
    // The rest must be exactly " GMT", so another zone or trailing text is refused.
    if (!time || text != " GMT") return std::nullopt;
    return secondsOf(*year, *month, *day, *time);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year more than 50 years ahead
// is the latest past year with those digits.
std::optional<std::int64_t> rfc850Date(std::string_view text, std::int64_t currentYear) {
    if (!takeName(text, kLongDays) || !take(text, ", ")) return std::nullopt;
    const auto day = takeDigits(text, 2);
    if (!day || !take(text, "-")) return std::nullopt;
    const auto month = takeMonth(text);
    if (!month || !take(text, "-")) return std::nullopt;
    const auto shortYear = takeDigits(text, 2);
    if (!shortYear || !take(text, " ")) return std::nullopt;
    const auto time = takeTime(text);
    if (!time || text != " GMT") return std::nullopt;
    // The digits are first put into the current century. In 2024, "94" gives 2094, which is past
    // 2074 and becomes 1994; "74" gives 2074 and stays.
    std::int64_t year = currentYear - currentYear % 100 + *shortYear;
    if (year > currentYear + 50) year -= 100;
    return secondsOf(year, *month, *day, *time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<std::int64_t> asctimeDate(std::string_view text) {
    if (!takeName(text, kDays) || !take(text, " ")) return std::nullopt;
    const auto month = takeMonth(text);
    if (!month || !take(text, " ")) return std::nullopt;
    std::optional<int> day;
    // This form pads a one-digit day with a blank: in "Nov  6" the first blank is already taken,
    // the second is taken here, and one digit follows.
    if (take(text, " ")) {
        day = takeDigits(text, 1);
    } else {
        day = takeDigits(text, 2);
    }
    if (!day || !take(text, " ")) return std::nullopt;
    const auto time = takeTime(text);
    if (!time || !take(text, " ")) return std::nullopt;
    const auto year = takeDigits(text, 4);
    if (!year || !text.empty()) return std::nullopt;
    return secondsOf(*year, *month, *day, *time);
}

}  // namespace

std::optional<std::int64_t> parseHttpDate(std::string_view text, Ticks now) {
    if (auto seconds = imfFixdate(text)) return seconds;
    // Only the two-digit year needs the present: ticks become seconds, then whole days, then a
    // calendar year.
    const std::int64_t today = now / kTicksPerSecond / 86'400;
    if (auto seconds = rfc850Date(text, civilFromDays(today).year)) return seconds;
    return asctimeDate(text);
}

std::uint64_t retryAfterSeconds(const std::optional<std::string_view>& value, Ticks now) {
    if (!value) return kDefaultRetrySeconds;
    const std::string_view text = trimBlanks(*value);
    // Measured after trimming and in UTF-16 units: 99 still pass, 100 give the default.
    if (utf16Length(text) > kLongestValue) return kDefaultRetrySeconds;
    // "5" returns 5, with no lower limit of 300. "0" falls through, is no date either, and ends at
    // the default.
    if (const auto seconds = saturatingDigits(text); seconds && *seconds >= 1) return *seconds;
    const auto date = parseHttpDate(text, now);
    if (!date) return kDefaultRetrySeconds;
    // Signed, because a date in the past gives a negative delay. A date 900 seconds ahead returns
    // 900; one 100 seconds ahead or already past returns 300.
    const std::int64_t delay = *date - now / kTicksPerSecond;
    return delay > static_cast<std::int64_t>(kDefaultRetrySeconds) ? static_cast<std::uint64_t>(delay)
                                                                   : kDefaultRetrySeconds;
}

}  // namespace pole::weather
