#include "Devices/NmeaFields.h"

#include "support/Nmea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>

namespace pole {
namespace {

using test::unixTime;

TEST(NmeaFields, Numbers) {
    const std::pair<const char*, std::optional<int>> ints[] = {
        {"0", 0},
        {"-12", -12},
        {"007", 7},
        {"2147483647", 2147483647},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"-", std::nullopt},
        {"2147483648", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& [field, value] : ints) EXPECT_EQ(parseNmeaInt(field), value) << field;

    const std::pair<const char*, std::optional<double>> doubles[] = {
        {"1.5", 1.5},
        {"-0.25", -0.25},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"12", 12.0},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1.5x", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        // Rounded as the compiler rounds the same literal, on both sides of 15 digits.
        {"4807.038", 4807.038},
        {"0.1", 0.1},
        {"-0.0", -0.0},
        {"1.", 1.0},
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {"-.5", -0.5},
        {"007.50", 7.5},
        {"123456789012.345", 123456789012.345},
        {"1234567890123.4567", 1234567890123.4567},
        {"0.000000000000001", 1e-15},
        {"0.0000000000000001", 1e-16},
    };
    for (const auto& [field, value] : doubles) EXPECT_EQ(parseNmeaDouble(field), value) << field;
}

TEST(NmeaFields, Coordinates) {
    struct Case {
        const char* value;
        const char* hemisphere;
        bool latitude;
        std::optional<double> degrees;
    };
    const Case cases[] = {
        {"4807.038", "N", true, 48.1173},
        {"4807.038", "S", true, -48.1173},
        {"9000.000", "N", true, 90.0},
        {"0000.000", "N", true, 0.0},
        {"01131.000", "E", false, 11.516666666666667},
        {"12311.12", "W", false, -123.18533333333333},
        {"18000.000", "E", false, 180.0},
        {"9000.001", "N", true, std::nullopt},
        {"18000.001", "W", false, std::nullopt},
        {"4.807038", "N", true, std::nullopt},   // a '.' among the degree digits
        {"4860.000", "N", true, std::nullopt},   // 60 minutes
        {"480", "N", true, std::nullopt},        // too short
        {"4807", "N", true, 48.11666666666667},  // minutes without a fraction
        {"48-7.038", "N", true, std::nullopt},
        {"4807.038", "n", true, std::nullopt},
        {"4807.038", "E", true, std::nullopt},
        {"01131.000", "N", false, std::nullopt},
        {"4807.038", "NN", true, std::nullopt},
        {"4807.038", "", true, std::nullopt},
        {"48..038", "N", true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = parseNmeaCoordinate(c.value, c.hemisphere, c.latitude);
        ASSERT_EQ(result.has_value(), c.degrees.has_value()) << c.value << " " << c.hemisphere;
        if (result) {
            EXPECT_NEAR(*result, *c.degrees, 1e-12) << c.value;
        }
    }
}

TEST(NmeaFields, TimesArePlacedNearTheClock) {
    struct Case {
        const char* what;
        const char* time;
        const char* date;
        std::int64_t now;
        std::optional<std::int64_t> expected;
    };
    const std::int64_t noon = unixTime(2024, 5, 14, 12, 0, 0);
    const Case cases[] = {
        {"now", "120000", "", noon, noon},
        {"fractions are dropped", "115959.99", "", noon, noon - 1},
        {"300 s old", "115500", "", noon, noon - 300},
        {"301 s old", "115459", "", noon, std::nullopt},
        {"six minutes old", "120000", "", noon + 360, std::nullopt},
        {"60 s ahead", "120100", "", noon, noon + 60},
        {"61 s ahead", "120101", "", noon, std::nullopt},
        {"before midnight, clock after it", "235959.50", "", unixTime(2024, 5, 15, 0, 0, 10),
         unixTime(2024, 5, 14, 23, 59, 59)},
        {"after midnight, clock before it", "000005", "", unixTime(2024, 5, 14, 23, 59, 58),
         unixTime(2024, 5, 15, 0, 0, 5)},
        {"with its date", "120000", "140524", noon, noon},
        {"a date makes an old time stale", "120000", "130524", noon, std::nullopt},
        {"29 February of a leap year", "120000", "290224", unixTime(2024, 2, 29, 12, 0, 0),
         unixTime(2024, 2, 29, 12, 0, 0)},
        {"29 February of another year", "120000", "290223", unixTime(2023, 3, 1, 12, 0, 0), std::nullopt},
        {"years from 80 are 19yy", "235959", "311299", unixTime(1999, 12, 31, 23, 59, 59),
         unixTime(1999, 12, 31, 23, 59, 59)},
        {"years below 80 are 20yy", "000000", "010100", unixTime(2000, 1, 1, 0, 0, 0), unixTime(2000, 1, 1, 0, 0, 0)},
        {"31 April", "120000", "310424", unixTime(2024, 5, 1, 12, 0, 0), std::nullopt},
        {"month 13", "120000", "011324", noon, std::nullopt},
        {"day 0", "120000", "000524", noon, std::nullopt},
        {"a seven-character date", "120000", "1405241", noon, std::nullopt},
        {"a signed date pair", "120000", "-10524", noon, std::nullopt},
        {"hour 24", "240000", "", noon, std::nullopt},
        {"minute 60", "126000", "", noon, std::nullopt},
        {"second 60", "120060", "", noon, std::nullopt},
        {"five characters", "12000", "", noon, std::nullopt},
        {"separators", "12:00:00", "", noon, std::nullopt},
        {"a point among the hours", "1.0000", "", noon, std::nullopt},
        {"empty", "", "", noon, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseNmeaTime(c.time, c.date, c.now), c.expected) << c.what;
    }
}

TEST(NmeaFields, UtcTextMatchesTheCLibrary) {
    // Every 1000003 seconds (about 11.6 days) from 1970 to 2100 covers every
    // month and leap day of the calendar at varying times of day.
    for (std::int64_t t = 0; t < unixTime(2100, 3, 1, 0, 0, 0); t += 1000003) {
        const std::time_t tt = static_cast<std::time_t>(t);
        std::tm parts{};
        ::gmtime_r(&tt, &parts);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &parts);
        ASSERT_EQ(formatNmeaUtc(t), expected) << t;
    }
    EXPECT_EQ(formatNmeaUtc(unixTime(2024, 2, 29, 23, 59, 59)), "2024-02-29T23:59:59Z");
}

}  // namespace
}  // namespace pole
