#include "Core/CircumferenceReference.h"
#include "Core/Fnv1a.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pole {
namespace {

using test::TempDir;
using test::writeFile;

const std::string kHeader = kCircumferenceHeader;
const std::string kRow = "SP,2,40,4000,2400,600,3,12,UEP_Bulletin_1728F-700.pdf";
const std::string kOtherRow = "DF,H1,125,12000,3500,1200,9,48,REA-Bulletin-1728F-700_1993.pdf";

std::string replaceField(std::string row, int index, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = row.find(',', start) + 1;
    std::size_t end = row.find(',', start);
    if (end == std::string::npos) end = row.size();
    return row.replace(start, end - start, value);
}

std::string loadError(const std::string& bytes) {
    TempDir dir;
    writeFile(dir / "circumference-v1.csv", bytes);
    try {
        loadCircumferenceReference(dir / "circumference-v1.csv");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(CircumferenceReference, ReadsRowsInFileOrder) {
    TempDir dir;
    writeFile(dir / "c.csv", kHeader + "\n" + kRow + "\n\n" + kOtherRow + "\n");
    const CircumferenceReferenceSet set = loadCircumferenceReference(dir / "c.csv");
    EXPECT_EQ(set.provenance, kCircumferenceProvenance);
    ASSERT_EQ(set.rows.size(), 2u);
    const CircumferenceReferenceRow& row = set.rows[0];
    EXPECT_EQ(row.species, "SP");
    EXPECT_EQ(row.poleClass, "2");
    EXPECT_EQ(row.heightFt, 40);
    EXPECT_EQ(row.sixFootMinHundredths, 4000);
    EXPECT_EQ(row.topMinHundredths, 2400);
    EXPECT_EQ(row.groundlineDepthHundredthsFt, 600);
    EXPECT_EQ(row.tableNumber, 3);
    EXPECT_EQ(row.pdfPage, 12);
    EXPECT_EQ(row.sourceFile, "UEP_Bulletin_1728F-700.pdf");
    EXPECT_EQ(set.rows[1].poleClass, "H1");
    EXPECT_EQ(set.rows[1].heightFt, 125);
}

// The versions were computed independently with Python:
//   def fnv1a64(data):
//       h = 0xcbf29ce484222325
//       for b in data: h = ((h ^ b) * 0x100000001b3) % 2**64
//       return h
//   fnv1a64(header + b"\n" + row + b"\n" + other_row + b"\n")        -> 15935877332268229076
//   fnv1a64(header + b"\r\n" + row + b"\r\n" + other_row + b"\r\n")  -> 1358675638242552607
TEST(CircumferenceReference, VersionIsTheFnvHashOfTheFileBytes) {
    TempDir dir;
    writeFile(dir / "lf.csv", kHeader + "\n" + kRow + "\n" + kOtherRow + "\n");
    writeFile(dir / "crlf.csv", kHeader + "\r\n" + kRow + "\r\n" + kOtherRow + "\r\n");
    writeFile(dir / "changed.csv", kHeader + "\n" + kRow + "\n" + kOtherRow + "\n\n");
    const auto lf = loadCircumferenceReference(dir / "lf.csv");
    const auto crlf = loadCircumferenceReference(dir / "crlf.csv");
    EXPECT_EQ(lf.version, "usda-local-v1-15935877332268229076");
    // The same rows with other line ends are other bytes: another version.
    EXPECT_EQ(crlf.version, "usda-local-v1-1358675638242552607");
    EXPECT_EQ(crlf.rows.size(), 2u);
    EXPECT_EQ(crlf.rows[1].sourceFile, "REA-Bulletin-1728F-700_1993.pdf");
    // Any other byte makes another version.
    EXPECT_NE(loadCircumferenceReference(dir / "changed.csv").version, lf.version);
}

TEST(Fnv1a, MatchesPublishedValues) {
    // Test vectors of the FNV reference code (""; "a"; "foobar").
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
    EXPECT_NE(fnv1a64("a\r\nb"), fnv1a64("a\nb"));
    EXPECT_EQ(fnv1a64LineText(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64LineText("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64LineText("a\r\nb"), fnv1a64LineText("a\nb"));
    EXPECT_EQ(fnv1a64LineText("a\r\nb"), fnv1a64("a\nb"));
    EXPECT_NE(fnv1a64LineText("a\rb"), fnv1a64LineText("ab"));
}

struct FileCase {
    const char* label;
    std::string bytes;
    std::string error;  // empty: accepted
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

class CircumferenceFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(CircumferenceFile, IsAcceptedOrRefusedWithItsSentence) {
    EXPECT_EQ(loadError(GetParam().bytes), GetParam().error) << GetParam().label;
}

const std::string kHeaderError = "Invalid circumference CSV header.";
const std::string kRowError = "Invalid circumference CSV row.";
const std::string kNumberError = "Invalid circumference reference number.";
const std::string kUnsupported = "Unsupported circumference reference row.";

FileCase withRow(const char* label, const std::string& row, const std::string& error) {
    return {label, kHeader + "\n" + row + "\n", error};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CircumferenceFile,
    ::testing::Values(FileCase{"empty file", "", kHeaderError},
                      FileCase{"header with trailing blank", kHeader + " \n" + kRow + "\n", kHeaderError},
                      FileCase{"byte order mark", "\xEF\xBB\xBF" + kHeader + "\n" + kRow + "\n", kHeaderError},
                      FileCase{"columns reordered",
                               "class,species,height_ft,six_foot_min_hundredths,top_min_hundredths,"
                               "groundline_depth_hundredths_ft,table,pdf_page,source\n" +
                                   kRow + "\n",
                               kHeaderError},
                      FileCase{"header only", kHeader + "\n", "Empty circumference reference CSV."},
                      FileCase{"header without line end", kHeader, "Empty circumference reference CSV."},
                      FileCase{"header and blank lines", kHeader + "\r\n\r\n\n", "Empty circumference reference CSV."},
                      FileCase{"no line end after the row", kHeader + "\n" + kRow, ""},
                      FileCase{"CR at the end of the last line", kHeader + "\n" + kRow + "\r", ""},
                      withRow("the published example", kRow, ""),
                      withRow("trailing comma after nine values", kRow + ",", ""),
                      withRow("ten fields", kRow + ",x", kRowError),
                      withRow("eight fields", kRow.substr(0, kRow.rfind(',')), kRowError),
                      withRow("eight fields and a trailing comma", kRow.substr(0, kRow.rfind(',') + 1), kRowError),
                      withRow("two trailing commas", kRow + ",,", kRowError),
                      withRow("height 42", replaceField(kRow, 2, "42"), kUnsupported),
                      withRow("height 15", replaceField(kRow, 2, "15"), kUnsupported),
                      withRow("height 130", replaceField(kRow, 2, "130"), kUnsupported),
                      withRow("class 8", replaceField(kRow, 1, "8"), kUnsupported),
                      withRow("class h1", replaceField(kRow, 1, "h1"), kUnsupported),
                      withRow("species XX", replaceField(kRow, 0, "XX"), kUnsupported),
                      withRow("species lower case", replaceField(kRow, 0, "sp"), kUnsupported),
                      withRow("six-foot below top", replaceField(kRow, 3, "2399"), kUnsupported),
                      withRow("six-foot equal to top", replaceField(kRow, 3, "2400"), ""),
                      withRow("six-foot 12001", replaceField(kRow, 3, "12001"), kUnsupported),
                      withRow("groundline 4000 for 40 ft", replaceField(kRow, 5, "4000"), kUnsupported),
                      withRow("groundline 1201", replaceField(replaceField(kRow, 2, "125"), 5, "1201"), kUnsupported),
                      withRow("groundline 1200 at 125 ft", replaceField(replaceField(kRow, 2, "125"), 5, "1200"), ""),
                      withRow("page 49", replaceField(kRow, 7, "49"), kUnsupported),
                      withRow("page 48", replaceField(kRow, 7, "48"), ""),
                      withRow("table 10", replaceField(kRow, 6, "10"), kUnsupported),
                      withRow("other source", replaceField(kRow, 8, "UEP_Bulletin_1728F-700.PDF"), kUnsupported),
                      withRow("height 40.5", replaceField(kRow, 2, "40.5"), kNumberError),
                      withRow("height +40", replaceField(kRow, 2, "+40"), kNumberError),
                      withRow("height 0", replaceField(kRow, 2, "0"), kNumberError),
                      withRow("height -40", replaceField(kRow, 2, "-40"), kNumberError),
                      withRow("height blank", replaceField(kRow, 2, ""), kNumberError),
                      withRow("height with a blank", replaceField(kRow, 2, " 40"), kNumberError),
                      withRow("height beyond 32 bits", replaceField(kRow, 2, "4294967336"), kNumberError),
                      withRow("page 0 is a number fault before the species",
                              replaceField(replaceField(kRow, 7, "0"), 0, "XX"), kNumberError),
                      FileCase{"same key twice", kHeader + "\n" + kRow + "\n" + replaceField(kRow, 3, "4100") + "\n",
                               "Duplicate circumference reference row."},
                      FileCase{"same species and class, another height",
                               kHeader + "\n" + kRow + "\n" + replaceField(kRow, 2, "45") + "\n", ""}));

TEST(CircumferenceReference, RefusesAFileOverOneMillionBytesBeforeReadingRows) {
    std::string exact = kHeader + "\n" + kRow + "\n";
    exact.append(1'000'000 - exact.size(), '\n');
    EXPECT_EQ(loadError(exact), "");
    EXPECT_EQ(loadError(exact + "\n"), "Circumference reference CSV too large.");
    std::string junk = kHeader + "\nXX,8,1,2,3,4,5,6,7\n";
    junk.append(1'000'001 - junk.size(), 'x');
    EXPECT_EQ(loadError(junk), "Circumference reference CSV too large.");
}

TEST(CircumferenceReference, AMissingFileCannotBeOpened) {
    TempDir dir;
    EXPECT_THAT([&] { loadCircumferenceReference(dir / "missing.csv"); },
                test::ThrowsWithText("Cannot open circumference reference CSV."));
}

TEST(CircumferenceReference, ReadCsvLineDropsOneCarriageReturn) {
    std::istringstream in("a\r\r\nb\n\nc");
    std::string line;
    ASSERT_TRUE(readCsvLine(in, line));
    EXPECT_EQ(line, "a\r");
    ASSERT_TRUE(readCsvLine(in, line));
    EXPECT_EQ(line, "b");
    ASSERT_TRUE(readCsvLine(in, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(readCsvLine(in, line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(readCsvLine(in, line));
}

}  // namespace
}  // namespace pole
