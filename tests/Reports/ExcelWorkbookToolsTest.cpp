// The workbook as other programs read it: a spreadsheet library, a ZIP
// tester and an office suite.
#include "Reports/ExcelWorkbook.h"

#include "support/Command.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace pole;
namespace fs = std::filesystem;

namespace {

ExportTable sampleTable() {
    ExportTable table;
    table.definition.name = "Poles & Co";
    table.definition.fields = {{"pole_number", "Pole", 22},
                               {"notes", "Notes <all>", 12.25},
                               {"EDM", "EDM", 12.3456789},
                               {"ext_text_1", "Long", 80}};
    for (const ExportField& field : table.definition.fields) table.columnNames.push_back(field.name);
    table.rows = {
        {"P1", "tab\there\nline two", "1234", std::string(32'767, 'L')},
        {"P2", "", "-12.5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"P3", "<b>&amp;</b> \"q\" 'a'", "12a", ""},
        {"P4", "x", "", "y"},
    };
    return table;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

class WorkbookInTools : public ::testing::Test {
protected:
    void SetUp() override { saveExcelExport(workbook_, table_); }
    test::TempDir dir_;
    fs::path workbook_ = dir_ / "poles.xlsx";
    ExportTable table_ = sampleTable();
};

TEST_F(WorkbookInTools, ZipTesterFindsNoError) {
    const test::CommandResult result = test::runProgram({"unzip", "-t", workbook_.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("No errors detected"), std::string::npos) << result.output;
}

TEST_F(WorkbookInTools, SpreadsheetLibraryReadsSheetStylesAndCells) {
    const test::CommandResult result = test::runProgram(
        {test::systemPython(), test::testDataPath("Reports/tools/xlsx_dump.py").string(), workbook_.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string heading = " @ bold FFFFFFFF solid FF147337";
    const std::vector<std::string> expected{
        R"(sheets ["Poles & Co"])",
        "freeze A2",
        "filter A1:D5",
        "width A 22.0 True",
        "width B 12.25 True",
        "width C 12.3457 True",
        "width D 80.0 True",
        R"(cell A1 s "Pole")" + heading,
        R"(cell B1 s "Notes <all>")" + heading,
        R"(cell C1 s "EDM")" + heading,
        R"(cell D1 s "Long")" + heading,
        R"(cell A2 s "P1" @)",
        R"(cell B2 s "tab\there\nline two" @)",
        "cell C2 n 1234 @",
        R"(cell D2 s ")" + std::string(32'767, 'L') + R"(" @)",
        R"(cell A3 s "P2" @)",
        R"(cell B3 s "" @)",
        "cell C3 n -12.5 @",
        R"(cell D3 s "\u00e9\u20ac\ud83d\ude00" @)",
        R"(cell A4 s "P3" @)",
        R"(cell B4 s "<b>&amp;</b> \"q\" 'a'" @)",
        R"(cell C4 s "12a" @)",
        R"(cell D4 s "" @)",
        R"(cell A5 s "P4" @)",
        R"(cell B5 s "x" @)",
        R"(cell C5 s "" @)",
        R"(cell D5 s "y" @)",
    };
    EXPECT_EQ(linesOf(result.output), expected);
}

TEST_F(WorkbookInTools, OfficeSuiteConvertsItToTheSameRows) {
    if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice (libreoffice-calc) is not installed";
    const test::CommandResult conversion =
        test::runProgram({"/usr/bin/soffice", "-env:UserInstallation=file://" + (dir_ / "profile").string(),
                          "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir",
                          (dir_ / "csv").string(), workbook_.string()});
    ASSERT_EQ(conversion.exitCode, 0) << conversion.output;
    const test::CommandResult rows =
        test::runProgram({test::systemPython(), test::testDataPath("Reports/tools/csv_rows.py").string(),
                          (dir_ / "csv" / "poles.csv").string()});
    ASSERT_EQ(rows.exitCode, 0) << rows.output;

    std::vector<std::vector<std::string>> expected{table_.columnNames};
    expected.insert(expected.end(), table_.rows.begin(), table_.rows.end());
    std::vector<std::vector<std::string>> actual;
    for (const std::string& row : split(rows.output, '\x1e')) {
        if (!row.empty()) actual.push_back(split(row, '\x1f'));
    }
    EXPECT_EQ(actual, expected);
}

}  // namespace
