/*
 * Checks the Excel export at two levels. escapeXlsxText, excelColumnName and writeXlsxRow are
 * called directly and their strings compared, while saveExcelExport writes real workbooks that are
 * read back as ZIP entries and compared part by part. The fixture tests then cover what happens to
 * a file already at the target: it is replaced only by a finished workbook and stays as it was
 * after a refusal, a write error or a stop from the progress callback.
 */
#include "Reports/ExcelWorkbook.h"

#include "support/Messages.h"
#include "support/ProgressReports.h"
#include "support/TempDir.h"
#include "support/ZipEntries.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <set>
#include <stdexcept>

using namespace pole;
namespace fs = std::filesystem;

namespace {

using test::messageOf;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The headings are taken from the field names, so the two start out equal in number; a test that
// needs a mismatch changes columnNames afterwards.
ExportTable tableOf(std::vector<ExportField> fields, std::vector<std::vector<std::string>> rows = {}) {
    ExportTable table;
    table.definition.fields = std::move(fields);
    for (const ExportField& field : table.definition.fields) table.columnNames.push_back(field.name);
    table.rows = std::move(rows);
    return table;
}

// Builds the expected markup of a text cell. The caller passes the text already escaped, so the
// expectation does not depend on escapeXlsxText. An empty text still gives a cell, with a
// self-closing t element, and a heading adds style 1.
std::string text(const std::string& ref, const std::string& escaped, bool heading = false) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"" + (heading ? " s=\"1\"" : "") + "><is>" +
           (escaped.empty() ? "<t xml:space=\"preserve\"/>" : "<t xml:space=\"preserve\">" + escaped + "</t>") +
           "</is></c>";
}

// A number cell has no type attribute, and its value is the input text unchanged.
std::string number(const std::string& ref, const std::string& value) {
    return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::vector<test::ZipEntryRecord> entriesOf(const fs::path& workbook) {
    return test::readZipEntries(test::readFile(workbook));
}

// An absent part gives a marker text instead of an error, so the failed comparison that follows
// names the part.
std::string partOf(const fs::path& workbook, const std::string& name) {
    for (const auto& entry : entriesOf(workbook)) {
        if (entry.name == name) return entry.content;
    }
    return "(missing " + name + ")";
}

TEST(ExcelWorkbook, ColumnLetters) {
    // The letters count without a zero digit, so each width starts again at A: index 25 is Z and
    // 26 is AA, 701 is ZZ and 702 is AAA. The last Excel column is XFD, 24 × 676 + 6 × 26 + 4 =
    // 16384, which is index 16383.
    const struct {
        std::size_t index;
        const char* letters;
    } cases[] = {{0, "A"},   {1, "B"},    {25, "Z"},    {26, "AA"},   {27, "AB"},    {51, "AZ"},
                 {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {703, "AAB"}, {16383, "XFD"}};
    for (const auto& c : cases) EXPECT_EQ(excelColumnName(c.index), c.letters) << c.index;
}

TEST(ExcelWorkbook, EscapesTextAndRefusesWhatXmlCannotCarry) {
    // Tab, LF and CR are the only characters below U+0020 that XML 1.0 allows, and they stay as
    // they are. The double quote is escaped but the apostrophe is not. U+FFFD is kept, just below
    // the refused U+FFFE.
    const struct {
        std::string in;
        std::string out;
    } kept[] = {
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"tab\tLF\nCR\r.", "tab\tLF\nCR\r."},
        {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F \xEF\xBF\xBD",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F \xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& c : kept) EXPECT_EQ(escapeXlsxText(c.in), c.out) << c.in;

    const std::string control = "A field contains an unsupported XML control character.";
    const std::string utf8 = "Invalid UTF-8 export text.";
    const struct {
        // The text with a NUL is given its length, because the string would otherwise end at that
        // byte. The "form" text is split into two literals because the f and the e's of "feed"
        // would be read as more digits of the \x0C escape.
        std::string in;
        const std::string& message;
    } refused[] = {
        {std::string("a\0b", 3), control},
        {"form\x0C"
         "feed",
         control},
        {"\x1F", control},
        {"\x0B", control},
        {"x\xEF\xBF\xBE", control},  // U+FFFE
        {"\xEF\xBF\xBF", control},   // U+FFFF
        {"\xC3", utf8},
        {"\xFF", utf8},
        {"\xC0\xAF", utf8},      // overlong
        {"\xED\xA0\x80", utf8},  // a surrogate
        {"ok \x80", utf8},
    };
    for (const auto& c : refused) {
        // PrintToString makes control characters and broken UTF-8 readable in a failure report.
        EXPECT_EQ(messageOf([&] { escapeXlsxText(c.in); }), c.message) << testing::PrintToString(c.in);
    }
}

TEST(ExcelWorkbook, EdmCellsAreNumbersOnlyForPlainDecimals) {
    // The same digits go into a notes column too, where they must stay text: the field decides,
    // not the content alone.
    const ExportTable table = tableOf({{"notes", "Notes", 22}, {"EDM", "EDM", 22}});
    const struct {
        std::string edm;
        // A number is an optional minus and digits, with a point only between digits. The form
        // alone is not enough: 1 followed by 400 zeros exceeds the largest double, about 1.8e308,
        // and stays text.
        bool isNumber;
    } cases[] = {
        {"1234", true}, {"-12.5", true},  {"0", true},    {"007", true},   {"", false},
        {"12a", false}, {"1e5", false},   {" 5", false},  {"5 ", false},   {"+5", false},
        {".5", false},  {"5.", false},    {"-", false},   {"1,5", false},  {"NaN", false},
        {"inf", false}, {"1.2.3", false}, {"--1", false}, {"0x1A", false}, {"1" + std::string(400, '0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edm);
        std::string sheet;
        writeXlsxRow(sheet, {"1234", c.edm}, 7, table);
        EXPECT_EQ(sheet, "<row r=\"7\">" + text("A7", "1234") + (c.isNumber ? number("B7", c.edm) : text("B7", c.edm)) +
                             "</row>");
    }
    // The heading row is never numeric.
    std::string heading;
    // Row number 1 alone makes this the heading row; the table is the one used for row 7 above.
    writeXlsxRow(heading, {"Notes", "12"}, 1, table);
    EXPECT_EQ(heading, "<row r=\"1\">" + text("A1", "Notes", true) + text("B1", "12", true) + "</row>");
}

TEST(ExcelWorkbook, WorksheetAndWorkbookParts) {
    test::TempDir dir;
    // The third width has more digits than the sheet keeps: 12.3456789 is written as 12.3457, with
    // six significant digits. The EDM values cover a number, an empty text and a text that only
    // begins like a number.
    ExportTable table =
        tableOf({{"pole_number", "Pole", 22}, {"notes", "Notes & <x>", 12.25}, {"EDM", "EDM", 12.3456789}},
                {{"P1", "a\tb\nc", "1234"}, {"P2", "", ""}, {"P3", "x", "12a"}});
    table.definition.name = "R&D <North>";
    saveExcelExport(dir / "out.xlsx", table);

    std::vector<std::string> names;
    for (const auto& entry : entriesOf(dir / "out.xlsx")) {
        names.push_back(entry.name);
        // Method 0 means that the entry is stored without compression. The zero time and date keep
        // the clock out of the file.
        EXPECT_EQ(entry.method, 0) << entry.name;
        EXPECT_EQ(entry.time, 0) << entry.name;
        EXPECT_EQ(entry.date, 0) << entry.name;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                        "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"}));

    EXPECT_EQ(partOf(dir / "out.xlsx", "xl/workbook.xml"),
              "<workbook xmlns=\"" + kMain +
                  "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                  "<sheet name=\"R&amp;D &lt;North&gt;\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // The headings take row 1, so the first data row is row 2 and three data rows end the filter
    // range at C4. The tab and the line feed in B2 appear as they are, and the empty EDM value in
    // C3 is a text cell, not a number.
    EXPECT_EQ(partOf(dir / "out.xlsx", "xl/worksheets/sheet1.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain +
                  "\">"
                  "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                  "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
                  "<cols><col min=\"1\" max=\"1\" width=\"22\" customWidth=\"1\"/>"
                  "<col min=\"2\" max=\"2\" width=\"12.25\" customWidth=\"1\"/>"
                  "<col min=\"3\" max=\"3\" width=\"12.3457\" customWidth=\"1\"/></cols><sheetData>"
                  "<row r=\"1\">" +
                  text("A1", "Pole", true) + text("B1", "Notes &amp; &lt;x&gt;", true) + text("C1", "EDM", true) +
                  "</row>"
                  "<row r=\"2\">" +
                  text("A2", "P1") + text("B2", "a\tb\nc") + number("C2", "1234") +
                  "</row>"
                  "<row r=\"3\">" +
                  text("A3", "P2") + text("B3", "") + text("C3", "") +
                  "</row>"
                  "<row r=\"4\">" +
                  text("A4", "P3") + text("B4", "x") + text("C4", "12a") +
                  "</row>"
                  "</sheetData><autoFilter ref=\"A1:C4\"/></worksheet>");
}

TEST(ExcelWorkbook, HeadingFlagsAndEmptyTable) {
    const struct {
        bool freeze;
        bool filter;
        std::vector<std::vector<std::string>> rows;
        // Only the end of the sheet is compared. An empty table still has its heading row, so its
        // filter covers A1:A1; without a filter, nothing stands between sheetData and the closing
        // tag.
        std::string expectedEnd;
    } cases[] = {
        {true,
         true,
         {},
         "<row r=\"1\">" + text("A1", "Id", true) + "</row></sheetData><autoFilter ref=\"A1:A1\"/></worksheet>"},
        {false, false, {{"7"}}, "<row r=\"2\">" + text("A2", "7") + "</row></sheetData></worksheet>"},
        {false,
         true,
         {{"7"}, {"8"}},
         "<row r=\"3\">" + text("A3", "8") + "</row></sheetData><autoFilter ref=\"A1:A3\"/></worksheet>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freeze << c.filter << c.rows.size());
        test::TempDir dir;
        ExportTable table = tableOf({{"record_id", "Id", 80}}, c.rows);
        table.definition.freezeHeader = c.freeze;
        table.definition.autoFilter = c.filter;
        saveExcelExport(dir / "out.xlsx", table);
        const std::string sheet = partOf(dir / "out.xlsx", "xl/worksheets/sheet1.xml");
        // Each flag is checked in both directions: the element must be there when the flag is set
        // and absent when it is not.
        EXPECT_EQ(sheet.find("<sheetViews>") != std::string::npos, c.freeze);
        EXPECT_EQ(sheet.find("<autoFilter") != std::string::npos, c.filter);
        EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"80\" customWidth=\"1\"/>"), std::string::npos);
        EXPECT_TRUE(sheet.ends_with(c.expectedEnd)) << sheet;
    }
}

TEST(ExcelWorkbook, WorksheetLimitsAtTheirEdges) {
    const std::string limits = "Data exceeds Excel worksheet limits.";
    const auto columns = [](std::size_t count) {
        std::vector<ExportField> fields;
        for (std::size_t i = 0; i < count; ++i) fields.push_back({"notes", "C" + std::to_string(i), 22});
        return tableOf(fields);
    };
    const auto rows = [](std::size_t count) {
        // Rows without texts keep a million-row sheet small.
        return tableOf({{"notes", "N", 22}}, std::vector<std::vector<std::string>>(count));
    };
    // The heading counts towards Excel's 1048576 rows, so 1048575 data rows are the most that fit.
    // The columns end at 16384. Each limit is tried at its last allowed value and one beyond.
    const struct {
        const char* what;
        ExportTable table;
        std::string outcome;  // the sheet's end, or the refusal
    } cases[] = {
        {"16384 columns", columns(16'384), "<autoFilter ref=\"A1:XFD1\"/></worksheet>"},
        {"16385 columns", columns(16'385), limits},
        {"1048575 rows", rows(1'048'575),
         "<row r=\"1048576\"/></sheetData><autoFilter ref=\"A1:A1048576\"/></worksheet>"},
        {"1048576 rows", rows(1'048'576), limits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // The refusal is caught as text here, so one loop serves both outcomes.
        const std::string message = messageOf([&] { saveExcelExport(dir / "out.xlsx", c.table); });
        if (c.outcome == limits) {
            EXPECT_EQ(message, limits);
            EXPECT_TRUE(fs::is_empty(dir.path()));  // refused before the file was created
        } else {
            EXPECT_EQ(message, "(no exception)");
            EXPECT_TRUE(partOf(dir / "out.xlsx", "xl/worksheets/sheet1.xml").ends_with(c.outcome));
        }
    }
}

TEST(ExcelWorkbook, CellLengthInUtf16Units) {
    const std::string limit = "A field exceeds Excel's 32767-character cell limit.";
    const auto repeat = [](const std::string& piece, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += piece;
        return out;
    };
    const std::string astral = "\xF0\x9F\x98\x80";  // two UTF-16 code units
    // The limit counts UTF-16 code units, not bytes or characters. The 32767 two-byte letters take
    // 65534 bytes and pass. Characters beyond U+FFFF count twice: 16383 of them and one ASCII
    // letter make 32767 and pass, while 16384 make 32768 and are refused.
    const struct {
        const char* what;
        std::string cell;
        bool heading;
        bool passes;
    } cases[] = {
        {"32767 ASCII", std::string(32'767, 'x'), false, true},
        {"32768 ASCII", std::string(32'768, 'x'), false, false},
        {"32767 two-byte letters", repeat("\xC3\xA9", 32'767), false, true},
        {"32767 three-byte signs", repeat("\xE2\x82\xAC", 32'767), false, true},
        {"16383 astral and one ASCII", repeat(astral, 16'383) + "x", false, true},
        {"16384 astral", repeat(astral, 16'384), false, false},
        {"32768 ASCII heading", std::string(32'768, 'x'), true, false},
        {"32768 digits in a text column", std::string(32'768, '1'), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExportTable table = tableOf({{"notes", "Notes", 22}});
        std::string sheet;
        // Row 1 selects the heading path, so headings meet the same limit as data.
        const std::string message = messageOf([&] { writeXlsxRow(sheet, {c.cell}, c.heading ? 1 : 2, table); });
        EXPECT_EQ(message, c.passes ? "(no exception)" : limit);
    }
    // A long plain number in an EDM column is a number cell, which has no such limit
    // of its own; one too large for a double is text and meets the limit.
    const ExportTable edm = tableOf({{"EDM", "EDM", 22}});
    std::string sheet;
    // The 32768 decimals only add precision to a value near 1.56, so it still fits a double. The
    // next value has its digits before the point and overflows.
    EXPECT_EQ(messageOf([&] { writeXlsxRow(sheet, {"1." + std::string(32'768, '5')}, 2, edm); }), "(no exception)");
    EXPECT_EQ(messageOf([&] { writeXlsxRow(sheet, {"1" + std::string(32'768, '0')}, 2, edm); }), limit);
}

class SaveExcelExport : public ::testing::Test {
protected:
    fs::path target() const { return dir_ / "poles.xlsx"; }
    test::TempDir dir_;
    ExportTable table_ = tableOf({{"pole_number", "Pole", 22}}, {{"P1"}});
};

TEST_F(SaveExcelExport, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    test::writeFile(target(), "old workbook");
    saveExcelExport(target(), table_);
    // Comparing the whole folder, not just the target, is what would reveal a leftover temporary
    // file.
    EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"poles.xlsx"});
    EXPECT_EQ(entriesOf(target()).size(), 6u);
}

TEST_F(SaveExcelExport, FailureLeavesTheTargetAsItWas) {
    ExportTable control = table_;
    control.rows[0][0] = "bell\x07";
    ExportTable tooWide = table_;
    // Only the column names grow, while the definition keeps its single field, so the refusal must
    // come from the count of names.
    tooWide.columnNames.resize(16'385, "x");
    // A folder stands where the workbook should go, so the final replacement fails. Its content
    // shows afterwards that the folder was not removed to make room.
    fs::create_directories(dir_ / "folder.xlsx" / "inside");
    const struct {
        const char* what;
        fs::path target;
        // The tables are held by reference, so they must stay alive and unchanged until the loop
        // ends.
        const ExportTable& table;
        std::string message;
    } cases[] = {
        {"control character", target(), control, "A field contains an unsupported XML control character."},
        {"too wide", target(), tooWide, "Data exceeds Excel worksheet limits."},
        {"missing folder", dir_ / "missing" / "poles.xlsx", table_,
         "Cannot write Excel file. Reason: No such file or directory."},
        {"target is a folder", dir_ / "folder.xlsx", table_,
         "Cannot save output. Close any viewer using the file and check folder permissions."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so damage done by one case cannot spoil the next.
        test::writeFile(target(), "old workbook");
        EXPECT_EQ(messageOf([&] { saveExcelExport(c.target, c.table); }), c.message);
        EXPECT_EQ(test::readFile(target()), "old workbook");
        // This also shows that the absent folder was not created on the way.
        EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"folder.xlsx", "poles.xlsx"}));
        EXPECT_TRUE(fs::exists(dir_ / "folder.xlsx" / "inside"));
    }
}

TEST_F(SaveExcelExport, ReportsItsProgressAndAStoppedExportLeavesTheTarget) {
    table_.rows.assign(200, {"P"});
    test::ProgressReports reports;
    saveExcelExport(target(), table_, [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); });
    test::expectWholeProgress(reports, 10);
    // A fatal failure in the helper returns only from the helper. The test has to stop here
    // itself, because the lines below index into reports and need enough of them.
    if (HasFatalFailure()) return;

    // Among the rows, and after the workbook is written but before it replaces the target.
    for (const std::size_t stopAt : {reports[1].first, reports[reports.size() - 2].first}) {
        SCOPED_TRACE(stopAt);
        test::writeFile(target(), "old workbook");
        EXPECT_EQ(messageOf([&] {
                      saveExcelExport(target(), table_, [&](std::size_t done, std::size_t) {
                          // The exception leaves through saveExcelExport, which has to clean up
                          // and pass it on unchanged. Comparing with >= stops at the first report
                          // that reaches the point.
                          if (done >= stopAt) throw std::runtime_error("Stopped by the user.");
                      });
                  }),
                  "Stopped by the user.");
        EXPECT_EQ(test::readFile(target()), "old workbook");
        EXPECT_EQ(namesIn(dir_.path()), std::set<std::string>{"poles.xlsx"});
    }
}

TEST_F(SaveExcelExport, WriteErrorMidwayLeavesTheTargetAsItWas) {
    // A file size limit makes the writes fail part of the way through the
    // workbook, as a full disk would; it is set in a child process only.
    table_.rows.assign(2'000, {std::string(100, 'p')});
    test::writeFile(target(), "old workbook");
    const auto exportWithSmallDisk = [&] {
        // The 2000 rows hold 200000 bytes of text, so a limit of 16384 is reached long before the
        // end. The hard limit is lowered as well, and an ordinary process cannot raise that again.
        const rlimit limit{16'384, 16'384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // By default this signal ends the process. When it is ignored, the write fails with an
        // error instead, which the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const std::string message = messageOf([&] { saveExcelExport(target(), table_); });
        const bool ok = message == "Cannot write Excel file. Reason: File too large." &&
                        test::readFile(target()) == "old workbook" &&
                        namesIn(dir_.path()) == std::set<std::string>{"poles.xlsx"};
        // The child's checks reach the parent only as an exit code, so the message is printed to
        // show why it failed.
        if (!ok) std::fprintf(stderr, "message: %s\n", message.c_str());
        return ok;
    };
    // The statement runs in the child, and its exit code carries the result. _exit skips the exit
    // handlers and static destructors that the child inherited from the test program.
    EXPECT_EXIT(::_exit(exportWithSmallDisk() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
