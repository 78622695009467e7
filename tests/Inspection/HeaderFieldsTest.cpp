/*
 * Checks the header's display texts, the weather edit and the job number rules, all through free
 * functions that take a record or a string. Township, range and section texts have two sources:
 * text typed under a header_ key in fields, and the separate values in the header. The typed text
 * wins, and the header values are formatted only when the key is absent.
 */
#include "Inspection/HeaderFields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pole {
namespace {

// Township and range numbers are padded to two digits, so 5 with N gives 05N, while section 7
// stays 7. A direction without a number gives nothing. An empty typed text still counts as typed,
// so an empty header_range hides 123W.
TEST(HeaderFieldTexts, TypedTextWinsOverTheNumbers) {
    Inspection record;
    record.header.township = 5;
    record.header.townshipDirection = "N";
    EXPECT_EQ(townshipRangeText(record, "header_township", record.header.township, record.header.townshipDirection),
              "05N");
    record.header.rangeNumber = 123;
    record.header.rangeDirection = "W";
    EXPECT_EQ(townshipRangeText(record, "header_range", record.header.rangeNumber, record.header.rangeDirection),
              "123W");
    EXPECT_EQ(townshipRangeText(record, "header_range", std::nullopt, "W"), "");
    record.fields["header_township"] = "14n";
    record.fields["header_range"] = "";
    EXPECT_EQ(townshipRangeText(record, "header_township", record.header.township, record.header.townshipDirection),
              "14n");
    EXPECT_EQ(townshipRangeText(record, "header_range", record.header.rangeNumber, record.header.rangeDirection), "");

    EXPECT_EQ(sectionText(record), "");
    record.header.section = 7;
    EXPECT_EQ(sectionText(record), "7");
    record.fields["header_section"] = "3a";
    EXPECT_EQ(sectionText(record), "3a");
}

// The whole condition is swapped, even one of two words such as Light Rain, and the wind and
// temperature after it stay.
TEST(ReplaceWeatherCondition, KeepsTheObservedValues) {
    EXPECT_EQ(replaceWeatherCondition("Cloudy 5mph-NW 41F", "Rain"), "Rain 5mph-NW 41F");
    EXPECT_EQ(replaceWeatherCondition("", "Clear"), "Clear");
    EXPECT_EQ(replaceWeatherCondition("Light Rain 12mph-NW 42F", "Light Rain"), "Light Rain 12mph-NW 42F");
    EXPECT_EQ(replaceWeatherCondition("Cloudy", "Light Snow"), "Light Snow");
}

TEST(HeaderLocationLines, Table) {
    Inspection full;
    full.header.mapNumber = "M-7 ";
    full.header.township = 14;
    full.header.townshipDirection = "N";
    full.header.rangeNumber = 35;
    full.header.rangeDirection = "E";
    full.header.section = 7;
    full.header.side = "NW";
    EXPECT_EQ(headerLocationLines(full),
              (std::vector<std::string>{"Map # M-7 ", "Township: 14N, Range: 35E, Section: 7, Side: NW"}));

    Inspection sideOnly;
    sideOnly.header.side = "NW";
    // A map number of blanks gives no line, yet the trailing space of "M-7 " above is kept.
    sideOnly.header.mapNumber = " \t";
    EXPECT_EQ(headerLocationLines(sideOnly), std::vector<std::string>{"Side: NW"});

    Inspection rangeOnly;
    // No direction is set here, so the W in the result is a default.
    rangeOnly.header.rangeNumber = 5;
    EXPECT_EQ(headerLocationLines(rangeOnly), std::vector<std::string>{"Range: 05W"});

    EXPECT_TRUE(headerLocationLines(Inspection{}).empty());
}

}  // namespace
}  // namespace pole

namespace pole {
namespace {

// Typing is judged more loosely than the finished value: empty text is allowed so that the box can
// be cleared, yet it is no valid job number. Sixteen characters pass both checks and seventeen
// fail both.
TEST(JobNumberInput, FilterAndValidity) {
    const struct {
        const char* text;
        bool typed;  // the box takes an edit that leaves this text
        bool valid;
    } cases[] = {
        {"ABC-123", true, true},
        {"ab-12", true, true},
        {"ABCDEFGHIJ-12345", true, true},
        {"ABCDEFGHIJ-123456", false, false},
        {"AB-12 34", false, false},
        {"AB_1", false, false},
        {"", true, false},
        {"\xC3\x89", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filterHeaderCodeInput(c.text), c.typed) << c.text;
        EXPECT_EQ(isValidJobNumber(c.text), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace pole
