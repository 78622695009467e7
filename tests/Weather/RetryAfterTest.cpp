/*
 * Checks how a Retry-After value becomes a number of seconds to wait, and how the date forms it
 * may hold are read. Whole values go through retryAfterSeconds against a fixed time; parseHttpDate
 * is then tried alone, mainly on years written with two digits.
 */
#include "Weather/RetryAfter.h"
#include "support/WeatherReplies.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pole::weather {
namespace {

using test::ticksAt;

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

TEST(RetryAfter, DelayTable) {
    // Friday 1 March 2024, 12:00:00.5 UTC: the fraction is dropped.
    const Ticks now = ticksAt(2024, 3, 1, 12) + kTicksPerSecond / 2;
    // An unusable value gives 300 seconds. A count is taken as it stands, so 120 and even 1 are
    // kept, while a date gives at least 300: the one 60 seconds ahead still gives 300. 14:00:01
    // gives 7201, counted from 12:00:00 without the half second.
    const struct {
        std::optional<std::string> value;
        std::uint64_t seconds;
    } cases[] = {
        {std::nullopt, 300},
        {"120", 120},
        {"1", 1},
        {" 120\t", 120},
        {"0", 300},  // not at least 1, and no date
        {"-5", 300},
        {"12abc", 300},
        {"", 300},
        {"Fri, 01 Mar 2024 12:01:00 GMT", 300},  // a minute ahead
        {"Fri, 01 Mar 2024 14:00:00 GMT", 7200},
        {"Fri, 01 Mar 2024 14:00:01 GMT", 7201},
        {"Fri, 01 Mar 2024 11:00:00 GMT", 300},  // already past
        {"Friday, 01-Mar-24 14:00:00 GMT", 7200},
        {"Fri Mar  1 14:00:00 2024", 7200},
        {"Fri, 01 Mar 2024 14:00:00 UTC", 300},
        {"Fri, 30 Feb 2024 14:00:00 GMT", 300},
        {"Fri, 01 Mar 2024 24:00:00 GMT", 300},
        {"Fri, 1 Mar 2024 14:00:00 GMT", 300},
        // Counts too large for 64 bits are held at the largest count.
        {"18446744073709551615", kMost},
        {"18446744073709551616", kMost},
        {std::string(99, '9'), kMost},
        {std::string(100, '9'), 300},  // longer than a value may be
    };
    for (const auto& c : cases) {
        const auto value = c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
        EXPECT_EQ(retryAfterSeconds(value, now), c.seconds) << c.value.value_or("(no header)");
    }
}

TEST(RetryAfter, TwoDigitYearsAreTheLatestPastCenturyWhenFarAhead) {
    const Ticks now = ticksAt(2024, 3, 1, 12);
    EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT", now), 784111777);
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", now), 784111777);
    EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994", now), 784111777);
    // Read as 2073, the year 73 is 49 years ahead and stays there. Read as 2075, the year 75 would
    // be 51 years ahead, so it becomes 1975.
    EXPECT_EQ(parseHttpDate("Wednesday, 01-Mar-73 12:00:00 GMT", now), ticksAt(2073, 3, 1, 12) / kTicksPerSecond);
    EXPECT_EQ(parseHttpDate("Thursday, 01-Mar-75 12:00:00 GMT", now), ticksAt(1975, 3, 1, 12) / kTicksPerSecond);
}

}  // namespace
}  // namespace pole::weather
