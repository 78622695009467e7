#include "Core/HeaderValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace pole;

namespace {

const std::string kJob = "Job Number is required (up to 16 letters, digits, or hyphens). ";
const std::string kCustomer = "Customer is required. ";
const std::string kInspector = "Configure the assigned inspector in settings.xml. ";
const std::string kWeather = "Weather is required. ";
const std::string kGroup = "Enter township, range, and section together, or clear the entire group. ";
const std::string kPlace = "Enter a map number, a location, or a complete township/range/section group. ";
const std::string kSideNeedsGroup = "Side may only be selected with a complete township/range/section group. ";
const std::string kSide = "Select a valid section side. ";
const std::string kDirection = "Use a number followed by its direction, such as 14N or 35E. ";
const std::string kSection = "Section must be a whole number from 1 to 36. ";

// A header that passes every rule, with its place given as a map number.
Header validHeader() {
    Header header;
    header.jobNumber = "ABC-123";
    header.inspector = "Dana Reyes";
    header.weather = "Rain";
    header.mapNumber = "M-7";
    return header;
}

void setCompleteLocation(Header& header) {
    header.township = 14;
    header.townshipDirection = "N";
    header.rangeNumber = 35;
    header.rangeDirection = "E";
    header.section = 7;
}

TEST(ValidateHeaderRecord, EmptyHeader) {
    Header empty;
    empty.customer.clear();
    EXPECT_EQ(validateHeaderRecord(empty, true), kJob + kCustomer + kInspector + kWeather + kPlace);
    EXPECT_EQ(validateHeaderRecord(empty, false), kJob + kCustomer + kInspector + kWeather);
}

struct HeaderCase {
    const char* name;
    std::function<void(Header&)> change;
    bool requireLocation;
    std::string expected;
};

TEST(ValidateHeaderRecord, Rules) {
    const HeaderCase cases[] = {
        {"valid", [](Header&) {}, true, ""},
        {"job with blank", [](Header& h) { h.jobNumber = "ABC 123"; }, true, kJob},
        {"job empty", [](Header& h) { h.jobNumber.clear(); }, true, kJob},
        {"job 16", [](Header& h) { h.jobNumber = "ABCDEFGHIJ-12345"; }, true, ""},
        {"job 17", [](Header& h) { h.jobNumber = "ABCDEFGHIJ-123456"; }, true, kJob},
        {"job underscore", [](Header& h) { h.jobNumber = "A_1"; }, true, kJob},
        {"customer blanks", [](Header& h) { h.customer = " \t\r\n"; }, true, kCustomer},
        {"inspector blank", [](Header& h) { h.inspector = "  "; }, true, kInspector},
        {"weather blank", [](Header& h) { h.weather = ""; }, true, kWeather},
        {"township and range without section",
         [](Header& h) {
             h.mapNumber.clear();
             h.township = 14;
             h.rangeNumber = 35;
             h.rangeDirection = "E";
         },
         true, kGroup + kPlace},
        {"township and range without section, no place needed",
         [](Header& h) {
             h.mapNumber.clear();
             h.township = 14;
             h.rangeNumber = 35;
         },
         false, kGroup},
        {"location text is a place",
         [](Header& h) {
             h.mapNumber.clear();
             h.location = "North feeder";
         },
         true, ""},
        {"complete group is a place",
         [](Header& h) {
             h.mapNumber.clear();
             setCompleteLocation(h);
         },
         true, ""},
        {"section 37", [](Header& h) { setCompleteLocation(h), h.section = 37; }, true, kGroup},
        {"township 1000", [](Header& h) { setCompleteLocation(h), h.township = 1000; }, true, kGroup},
        {"township direction E", [](Header& h) { setCompleteLocation(h), h.townshipDirection = "E"; }, true, kGroup},
        {"range direction n", [](Header& h) { setCompleteLocation(h), h.rangeDirection = "N"; }, true, kGroup},
        {"side N complete", [](Header& h) { setCompleteLocation(h), h.side = "N"; }, true, ""},
        {"side SE complete", [](Header& h) { setCompleteLocation(h), h.side = "SE"; }, true, ""},
        {"side n complete", [](Header& h) { setCompleteLocation(h), h.side = "n"; }, true, kSide},
        {"side X without location", [](Header& h) { h.side = "X"; }, true, kSideNeedsGroup + kSide},
        {"side N without location", [](Header& h) { h.side = "N"; }, true, kSideNeedsGroup},
    };
    for (const auto& c : cases) {
        Header header = validHeader();
        c.change(header);
        EXPECT_EQ(validateHeaderRecord(header, c.requireLocation), c.expected) << c.name;
    }
}

struct FieldCase {
    const char* township;
    const char* range;
    const char* section;
    std::string expected;
};

TEST(ValidateHeader, LocationTextsAsTyped) {
    const FieldCase cases[] = {
        {"14n", "35E", "07", ""},
        {" 14N\t", "35w", " 7 ", ""},
        {"014N", "999E", "36", ""},
        {"0014N", "", "", kDirection},
        {"7", "", "", kDirection},
        {"14E", "35N", "", kDirection + kDirection},
        {"0N", "", "", kDirection},
        {"N", "", "", kDirection},
        {"1.5N", "", "", kDirection},
        {"", "", "0", kSection},
        {"", "", "37", kSection},
        {"", "", "+7", kSection},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.header = validHeader();
        record.fields["header_township"] = c.township;
        record.fields["header_range"] = c.range;
        record.fields["header_section"] = c.section;
        EXPECT_EQ(validateHeader(record, true), c.expected) << c.township << "/" << c.range << "/" << c.section;
    }
}

TEST(ValidateHeader, HeaderSentencesComeBeforeTheLocationTexts) {
    Inspection record;
    record.header = validHeader();
    record.header.weather.clear();
    record.fields["header_township"] = "7";
    EXPECT_EQ(validateHeader(record, true), kWeather + kDirection);
    record.fields.clear();  // a location that came from elsewhere with no texts
    EXPECT_EQ(validateHeader(record, true), kWeather);
}

TEST(HeaderLocation, CompleteOnlyWithEveryPartInRange) {
    Header header;
    EXPECT_FALSE(header.completeLocation());
    setCompleteLocation(header);
    EXPECT_TRUE(header.completeLocation());
    header.townshipDirection = "S";
    header.rangeDirection = "W";
    header.township = 999;
    header.section = 36;
    EXPECT_TRUE(header.completeLocation());
    header.rangeNumber = 0;
    EXPECT_FALSE(header.completeLocation());
}

TEST(ParseTownshipRange, Table) {
    struct Case {
        const char* text;
        const char* letters;
        std::optional<std::pair<int, char>> expected;
    };
    const Case cases[] = {
        {"14n", "NS", std::pair{14, 'N'}},
        {"14N", "NS", std::pair{14, 'N'}},
        {"35E", "EW", std::pair{35, 'E'}},
        {"35e", "EW", std::pair{35, 'E'}},
        {"05s", "NS", std::pair{5, 'S'}},
        {"1W", "EW", std::pair{1, 'W'}},
        {"999N", "NS", std::pair{999, 'N'}},
        {"014N", "NS", std::pair{14, 'N'}},
        {" 14N\t", "NS", std::pair{14, 'N'}},
        {"\r\n123W\n", "EW", std::pair{123, 'W'}},
        {"N14", "NS", std::nullopt},
        {"0N", "NS", std::nullopt},
        {"000N", "NS", std::nullopt},
        {"1000N", "NS", std::nullopt},
        {"0014N", "NS", std::nullopt},
        {"14X", "NS", std::nullopt},
        {"14E", "NS", std::nullopt},
        {"14N", "EW", std::nullopt},
        {"14 N", "NS", std::nullopt},
        {"7", "NS", std::nullopt},
        {"N", "NS", std::nullopt},
        {"", "NS", std::nullopt},
        {"+4N", "NS", std::nullopt},
        {"-4N", "NS", std::nullopt},
        {"1.5N", "NS", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTownshipRange(c.text, c.letters), c.expected) << '"' << c.text << "\" " << c.letters;
    }
}

TEST(ParseSectionText, Table) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1", 1},
        {"36", 36},
        {"07", 7},
        {"0", std::nullopt},
        {"37", std::nullopt},
        {"3a", std::nullopt},
        {"", std::nullopt},
        {" 7", std::nullopt},
        {"+7", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseSectionText(text), expected) << '"' << text << '"';
}

}  // namespace
