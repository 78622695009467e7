#include "Devices/NmeaFraming.h"

#include "support/Nmea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pole {
namespace {

std::vector<std::string> assemble(const std::vector<std::string>& chunks) {
    std::string buffer;
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        assembleNmeaLines(buffer, chunk, [&](const std::string& line) { lines.push_back(line); });
    }
    return lines;
}

TEST(NmeaFraming, AssemblesLinesFromChunks) {
    const std::string longest = "$" + std::string(1023, 'A');
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF ends one line", {"$GPGGA,1*00\r\n"}, {"$GPGGA,1*00"}},
        {"LF alone ends a line", {"$A\n$B\n\r"}, {"$A", "$B"}},
        {"split over chunks", {"$GP", "GGA,", "1*00\r", "\n"}, {"$GPGGA,1*00"}},
        {"bytes between sentences", {"noise $A\r\nmore noise\r\n$B\r"}, {"$A", "$B"}},
        {"two '$' begin again", {"$$A\r"}, {"$A"}},
        {"a '$' drops the open line", {"$GPGGA,12$GPRMC\r"}, {"$GPRMC"}},
        {"'$' then CR", {"$\r\n"}, {}},
        {"TAB drops the line", {"$GP\tA\r$B\r"}, {"$B"}},
        {"0xFF drops the line",
         {"$GP\xFF"
          "A\r$B\r"},
         {"$B"}},
        {"DEL drops the line",
         {"$GP\x7F"
          "A\r$B\r"},
         {"$B"}},
        {"NUL drops the line", {std::string("$GP\0A\r$B\r", 9)}, {"$B"}},
        {"1024 characters pass", {longest + "\r"}, {longest}},
        {"the 1025th drops the line and the rest up to '$'", {longest + "BC\r$Z\r"}, {"$Z"}},
        {"the limit counts over chunks", {longest.substr(0, 600), longest.substr(600) + "\r"}, {longest}},
        {"the 1025th in a later chunk drops the line",
         {longest.substr(0, 600), longest.substr(600) + "B\r$Z\r"},
         {"$Z"}},
        {"a '$' right after the 1025th opens a line", {longest + "B$Z\r"}, {"$Z"}},
        {"an unfinished line is not handed on", {"$A,B,C"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assemble(c.chunks), c.lines) << c.what;
    }
}

TEST(NmeaFraming, SplitsChecksumValidLines) {
    using Fields = std::vector<std::string_view>;
    const std::string gga = test::nmeaSentence("GPGGA,,");
    std::string lowerCase = test::nmeaSentence("GPXYZ,:");  // checksum 5A
    ASSERT_NE(lowerCase.find("*5A"), std::string::npos);
    lowerCase.replace(lowerCase.find("*5A"), 3, "*5a");
    std::string wrong = test::nmeaSentence("GPGGA,1");
    wrong[wrong.size() - 3] = wrong[wrong.size() - 3] == '0' ? '1' : '0';

    struct Case {
        const char* what;
        std::string line;
        Fields fields;
    };
    const Case cases[] = {
        {"empty fields remain", gga, {"GPGGA", "", ""}},
        {"without CR LF", gga.substr(0, gga.size() - 2), {"GPGGA", "", ""}},
        {"lower-case checksum", lowerCase, {"GPXYZ", ":"}},
        {"a final comma gives a last empty field", test::nmeaSentence("A,B,"), {"A", "B", ""}},
        {"any talker", test::nmeaSentence("PUBX,00,1"), {"PUBX", "00", "1"}},
        {"an empty body is one empty field", "$*00", {""}},
        {"checksum differs", wrong, {}},
        {"one checksum digit", "$GPGGA*4", {}},
        {"three checksum digits", "$GPGGA*4A1", {}},
        {"non-hex checksum", "$GPGGA*4G", {}},
        {"no checksum", "$GPGGA,1,2", {}},
        {"'*' inside the body", test::nmeaSentence("GP*GA"), {}},
        {"AIS sentence", "!" + test::nmeaSentence("AIVDM,1").substr(1), {}},
        {"nothing", "", {}},
        {"only line ends", "\r\n", {}},
    };
    // Into a list that held the fields of another sentence: the same fields,
    // nothing of the other left.
    const std::string other = test::nmeaSentence("GPGSA,A,3,02,05,12,,,,1.6");
    std::vector<std::string_view> reused = splitNmeaSentence(other);
    ASSERT_EQ(reused.size(), 10u);
    for (const Case& c : cases) {
        EXPECT_EQ(splitNmeaSentence(c.line), c.fields) << c.what;
        EXPECT_EQ(splitNmeaSentence(c.line, reused), !c.fields.empty()) << c.what;
        EXPECT_EQ(reused, c.fields) << c.what;
    }
}

}  // namespace
}  // namespace pole
