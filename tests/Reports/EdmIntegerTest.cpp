/*
 * Pins down how edmInteger turns text into an integer: it reads a leading whole number, ignores
 * what follows, and checks the result against the limits passed in. Failures are compared by their
 * full message, which carries the record number and the column name given by the caller.
 */
#include "Reports/EdmInteger.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <limits>

namespace pole {
namespace {

// The 32-bit limits are held as 64-bit values so that both ranges fit the same case fields.
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(EdmInteger, TheLeadingWholeNumberIsStored) {
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is not a digit. "-7.9" therefore gives -7, cut towards zero, and "1e5" gives 1, not 100000.
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"7", 7},         {"7.9", 7}, {"12.75", 12}, {"-7.9", -7},           {" \t\n\v\f\r42x", 42},
        {"+5", 5},        {"-0", 0},  {"007", 7},    {"2147483647", kMax32}, {"-2147483648", kMin32},
        {"3 ft 2 in", 3}, {"1e5", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(edmInteger(c.text, kMin32, kMax32, 1, "EDM"), c.value) << c.text;
    EXPECT_EQ(edmInteger("9223372036854775807", kMin64, kMax64, 1, "EDM"), kMax64);
    EXPECT_EQ(edmInteger("-9223372036854775808.5", kMin64, kMax64, 1, "EDM"), kMin64);
}

TEST(EdmInteger, TextsWithoutOneNameTheRecordAndTheColumn) {
    const std::string noNumber =
        "Record 12 cannot be exported: its EDM value in the column \"Moisture (EDM)\" does "
        "not begin with a whole number.";
    const std::string range =
        "Record 12 cannot be exported: its EDM value in the column \"Moisture (EDM)\" is "
        "outside the range the export can store.";
    // A sign needs a digit right after it, so "+-1" has no number. The range cases start one past
    // each limit, and the last one does not even fit 64 bits.
    const struct {
        const char* text;
        std::int64_t minimum;
        std::int64_t maximum;
        const std::string& message;
    } cases[] = {
        {"abc", kMin32, kMax32, noNumber},
        {" ", kMin32, kMax32, noNumber},
        {".5", kMin32, kMax32, noNumber},
        {"+-1", kMin32, kMax32, noNumber},
        {"--1", kMin32, kMax32, noNumber},
        {"-", kMin32, kMax32, noNumber},
        {"+", kMin32, kMax32, noNumber},
        {"2147483648", kMin32, kMax32, range},
        {"-2147483649", kMin32, kMax32, range},
        {"9223372036854775808", kMin64, kMax64, range},
        {"-99999999999999999999", kMin64, kMax64, range},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::messageOf([&] { edmInteger(c.text, c.minimum, c.maximum, 12, "Moisture (EDM)"); }), c.message)
            << c.text;
    }
}

}  // namespace
}  // namespace pole
