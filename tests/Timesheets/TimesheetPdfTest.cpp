// The timesheet PDF: pages read back by PDF tools, what each page shows, and its failures.
#include "Timesheets/TimesheetPdf.h"

#include "Platform/AppFolders.h"
#include "Timesheets/TimesheetText.h"
#include "Timesheets/WeekEnding.h"
#include "support/BrandingFiles.h"
#include "support/FailingWriter.h"
#include "support/GuiApplication.h"
#include "support/ImagePdf.h"
#include "support/Messages.h"
#include "support/PagePixels.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole::timesheet {
namespace {

// The two logo colours differ by 70 in green and 140 in blue, far beyond the tolerance in
// hasColour, so a match for one can't come from the other.
const QColor kFormLogoColour(20, 160, 60);
const QColor kCompanyLogoColour(0, 90, 200);

// Directory iteration has no defined order, so the names are sorted before they are compared with
// a literal list or an earlier snapshot. The listing isn't recursive: a subfolder counts by its
// own name only.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A week of the given number of rows: the inspector, then the crew; the
// crew's rows carry their row number in hours on Monday and 0 on Friday.
Sheet week(std::size_t rows) {
    Sheet sheet;
    sheet.weekEnding = "2026-06-06";
    sheet.inspector = "Ann Lee";
    sheet.job = "J-7 Feeder 12";
    sheet.customer = "Delvaro Valley Electric Cooperative";
    sheet.notes = "Rain on Tuesday afternoon.\nCrew truck in the shop on Thursday.";
    for (std::size_t i = 0; i < rows; ++i) {
        EmployeeHours row;
        row.employeeId = static_cast<std::int64_t>(i);
        // Row 1 becomes "Crew Member A". A sheet of 27 rows, the largest built here, ends at 'A' +
        // 26 - 1 = 'Z'; a longer one would run on into characters that aren't letters.
        row.name = i == 0 ? "Ann Lee" : fmt::format("Crew Member {}", static_cast<char>('A' + i - 1));
        if (i > 0) {
            // The remainder keeps the value within 0 to 96 quarter-hours, the range a day may
            // hold. From 97 on the PDF writer refuses the sheet.
            row.quarters[1] = static_cast<std::int32_t>(i % 97);
            // An entered 0 is not the same as an empty day: it is printed, while std::nullopt
            // leaves the cell blank.
            row.quarters[5] = 0;
        }
        sheet.rows.push_back(std::move(row));
    }
    // Replaces the inspector's days, with 96 as the fullest day possible and the last two left
    // empty. front() needs a row, so week() must not be called with 0; a test that wants no rows
    // clears them afterwards.
    sheet.rows.front().quarters = {32, 34, 33, 35, 96, std::nullopt, std::nullopt};
    return sheet;
}

// Looks for one pixel within 7 of the colour on each channel and stops at the first, so the slight
// shifts that scaling a logo brings don't matter. The box is in page points and is converted here:
// at 1836 pixels for 612 points, the box (42, 36, 160, 78) covers x 126 to 605 and y 108 to 341.
bool hasColour(const QImage& page, const QRectF& points, const QColor& colour) {
    const QRect pixels(
        static_cast<int>(points.left() * kPixelsPerPoint), static_cast<int>(points.top() * kPixelsPerPoint),
        static_cast<int>(points.width() * kPixelsPerPoint), static_cast<int>(points.height() * kPixelsPerPoint));
    // QRect's bottom() and right() name the last pixel inside the rectangle, hence <= in both
    // loops.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8 &&
                std::abs(c.blue() - colour.blue()) < 8) {
                return true;
            }
        }
    }
    return false;
}

// Ink is judged by counting: 0 means a blank box, and a low floor means that something is printed.
// The tests thus don't depend on the exact shape of the glyphs.
int dark(const QImage& page, const QRectF& points) { return test::darkPixels(page, points, kPixelsPerPoint); }

class TimesheetPdf : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object comes first because Qt needs one before text can be painted. The
        // logo file has to be written before the last line decodes it into formLogo_.
        test::guiApplication();
        prepareDataFolders(assets_.path(), data_.path());
        test::writeLogo(logo_, 320, 156, kFormLogoColour);
        formLogo_ = QImage(QString::fromStdString(logo_.string()));
    }
    // Runs before the temporary folders are destroyed along with the fixture, so the paths set in
    // SetUp are replaced while they still exist.
    void TearDown() override { prepareDataFolders({}, {}); }

    void brandingOn() { test::writeEnabledBranding(assets_.path(), kCompanyLogoColour); }
    fs::path branding() const { return assets_ / "CompanyBranding.xml"; }
    // Renders one page straight to an image, without a PDF in between, by cutting out the rows of
    // that page. For 14 rows and index 1, first is 13 and min(13, 14 - 13) leaves one row. The
    // index must lie below the page count, or the unsigned subtraction wraps and the span is cut
    // outside the rows.
    QImage page(const Sheet& sheet, std::size_t index = 0) const {
        const std::size_t first = index * kRowsPerPage;
        const std::span<const EmployeeHours> rows(sheet.rows);
        return renderTimesheetPage(formLogo_, branding(), sheet,
                                   rows.subspan(first, std::min(kRowsPerPage, rows.size() - first)), index,
                                   timesheetPageCount(sheet.rows.size()));
    }

    test::TempDir assets_;
    test::TempDir data_;
    test::TempDir out_;
    // Built from assets_, so it must stay declared after it: members are initialised in the order
    // of declaration.
    fs::path logo_ = assets_ / "haldrinLogo_Color.png";
    // Decoded once per test for page(). writeTimesheetPdf takes the path instead, so moving or
    // rewriting the file affects only that function.
    QImage formLogo_;
};

// The cases sit on the page boundary: 13 rows fill one page, 14 start a second, and 27 = 13 + 13 +
// 1 need a third. Each page is 612 by 792 points and its image 1836 by 2376 pixels, three pixels
// to a point.
TEST_F(TimesheetPdf, ThirteenRowsAPageOnPortraitLetterPagesOfOneJpegEach) {
    const struct {
        std::size_t rows;
        int pages;
        bool branding;
    } cases[] = {{1, 1, false}, {13, 1, true}, {14, 2, false}, {27, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The branding document outlives a round of the loop, so each case either writes it or
        // removes it and none inherits the setting of the one before.
        if (c.branding) brandingOn();
        // Without branding no CompanyBranding.xml stands in the assets at all.
        if (!c.branding) fs::remove_all(branding());
        const std::string name = fmt::format("timesheet-{}-rows{}.pdf", c.rows, c.branding ? "-branded" : "");
        const fs::path pdf = out_ / name;
        EXPECT_EQ(writeTimesheetPdf(pdf, logo_, week(c.rows)), static_cast<std::size_t>(c.pages));
        test::expectImagePagePdf(pdf, c.pages, 612, 792, 1836, 2376);
        test::keepForViewing(pdf, name);
    }
    // The full listing also proves that writing left no other file in the folder. In sorted order
    // "timesheet-1-rows" precedes "timesheet-13-rows" because '-' sorts before '3'.
    EXPECT_EQ(folderEntries(out_.path()),
              (std::vector<std::string>{"timesheet-1-rows.pdf", "timesheet-13-rows-branded.pdf",
                                        "timesheet-14-rows.pdf", "timesheet-27-rows-branded.pdf"}));
}

// Checks the rounding up without rendering anything: 131 rows are ten full pages of 13 and one row
// more, so 11.
TEST_F(TimesheetPdf, PageCountIsTheRowsInThirteens) {
    const struct {
        std::size_t rows;
        std::size_t pages;
    } cases[] = {{1, 1}, {12, 1}, {13, 1}, {14, 2}, {26, 2}, {27, 3}, {131, 11}};
    for (const auto& c : cases) EXPECT_EQ(timesheetPageCount(c.rows), c.pages) << c.rows;
}

TEST_F(TimesheetPdf, BrandingSwitchedOnCoversTheFormLogoAndReturnAddress) {
    const Sheet sheet = week(3);
    const QRectF formLogo(42, 36, 160, 78);
    const QRectF returnAddress(41, 124, 188, 55);
    // Encloses both boxes above: it spans x 40 to 230 and y 32 to 180, while the logo ends at 202
    // and 114 and the address at 229 and 179.
    const QRectF cover(40, 32, 190, 148);

    // No document at all: the deployment has branding off.
    fs::remove_all(branding());
    const QImage missing = page(sheet);
    EXPECT_EQ(missing.size(), QSize(1836, 2376));
    EXPECT_EQ(missing.format(), QImage::Format_RGB888);
    EXPECT_TRUE(hasColour(missing, formLogo, kFormLogoColour));
    EXPECT_GT(dark(missing, returnAddress), 200);

    // The company logo exists and the document names it, but the switch is false. The form's own
    // logo must therefore stay, which shows that the switch decides and not the presence of the
    // files.
    test::writeLogo(assets_ / "company-logo.png", 240, 120, kCompanyLogoColour);
    test::writeBranding(assets_.path(),
                        {{"Enabled", "false"}, {"Name", "Haldrin Pole Services"}, {"Logo", "company-logo.png"}});
    const QImage off = page(sheet);
    EXPECT_TRUE(hasColour(off, formLogo, kFormLogoColour));
    EXPECT_FALSE(hasColour(off, cover, kCompanyLogoColour));
    EXPECT_GT(dark(off, returnAddress), 200);

    // Writes an enabled document over the disabled one, so the two renderings differ in branding
    // alone.
    brandingOn();
    const QImage on = page(sheet);
    EXPECT_FALSE(hasColour(on, cover, kFormLogoColour)) << "the form logo is under the white cover";
    // The cover is checked in two parts, the logo from y 32 to 103 and the text from 106 to 180,
    // so neither can pass on the strength of the other.
    EXPECT_TRUE(hasColour(on, QRectF(40, 32, 190, 71), kCompanyLogoColour)) << "the company logo above its text";
    EXPECT_GT(dark(on, QRectF(40, 106, 190, 74)), 200) << "the company's address lines";
    // The rest of the page is the same form.
    EXPECT_EQ(dark(on, QRectF(232, 30, 380, 700)), dark(off, QRectF(232, 30, 380, 700)));

    // A switch value that can't be read is an error; it doesn't quietly count as off.
    test::writeFile(branding(), "<CompanyBranding version=\"1\"><Enabled>yes</Enabled></CompanyBranding>");
    EXPECT_EQ(test::messageOf([&] { page(sheet); }), "Invalid branding switch.");
}

// Uses 14 rows so that the same sheet gives a full first page and a second page with a single row.
TEST_F(TimesheetPdf, RowsShowNamesPresentDaysAndTheirTotals) {
    Sheet sheet = week(14);
    sheet.rows[0].quarters = {};                           // nothing entered: name and a total of 0 only
    sheet.rows[1].quarters = {0, {}, {}, {}, {}, {}, {}};  // a day of 0 prints 0
    const QImage first = page(sheet, 0);
    // Inside the grid lines of the cell.
    const auto cell = [](std::size_t row, double x, double width) {
        // Rows are 18 points high from y 268 on. Row 12 starts at 268 + 216 = 484 and is examined
        // from 485 to 501; the point left out on each side keeps the grid lines from counting as
        // ink.
        return QRectF(x + 1, 268 + 18 * static_cast<double>(row) + 1, width - 2, 16);
    };
    // Seven columns of 30 points start at x 282 and end at 492, where the total column begins.
    const auto day = [&](std::size_t row, int d) { return cell(row, 282 + 30 * d, 30); };

    EXPECT_GT(dark(first, cell(0, 41, 238)), 50) << "name";
    for (int d = 0; d < 7; ++d) EXPECT_EQ(dark(first, day(0, d)), 0) << "day " << d;
    // The total is printed even though none of the row's days is entered, unlike the day cells,
    // which stay blank.
    EXPECT_GT(dark(first, cell(0, 492, 44)), 10) << "total 0";
    EXPECT_GT(dark(first, day(1, 0)), 10) << "a day of 0";
    EXPECT_EQ(dark(first, day(1, 1)), 0);
    EXPECT_GT(dark(first, day(2, 1)), 10) << "Monday of the third row";
    EXPECT_GT(dark(first, day(2, 5)), 10) << "its Friday of 0";
    EXPECT_EQ(dark(first, cell(2, 536, 38)), 0) << "office use stays empty";
    EXPECT_GT(dark(first, cell(12, 41, 238)), 50) << "the thirteenth row is on the first page";

    // The second page holds the fourteenth row alone on the full grid.
    const QImage second = page(sheet, 1);
    EXPECT_GT(dark(second, cell(0, 41, 238)), 50);
    // Rows 1 to 12 must be blank, so nothing from the first page is repeated on the second.
    for (std::size_t r = 1; r < kRowsPerPage; ++r) EXPECT_EQ(dark(second, cell(r, 41, 238)), 0) << r;
    // Thirteen rows of 18 points from 268 on end at y 502, in the middle of this strip. The line
    // is 536 points or 1608 pixels long, so 1000 dark pixels prove most of it even if it is one
    // pixel thick.
    EXPECT_GT(dark(second, QRectF(38, 500, 536, 4)), 1000) << "the grid's last line";
    EXPECT_GT(dark(second, QRectF(40, 715, 534, 16)), 20) << "footer";
}

TEST_F(TimesheetPdf, TheWeekEndingIsPrintedWithEnglishMonthNamesWhateverTheLocale) {
    // A default-constructed QLocale takes on the current default. That default holds for the whole
    // process, so it is put back at the end for the tests that follow.
    const QLocale before;
    // German has its own month names, such as "Januar" and "Dezember", so a date formatted through
    // the default locale would fail here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char* day;
        const char* printed;
    } cases[] = {{"2026-06-06", "June 06, 2026"},
                 {"2026-01-31", "January 31, 2026"},
                 {"2025-12-27", "December 27, 2025"},
                 {"2024-02-29", "February 29, 2024"},
                 {"0999-03-01", "March 01, 0999"}};
    // The cases also cover a leap day, a day padded to two digits and a year that keeps its
    // leading zero. EXPECT lets the loop go on after a mismatch, so the locale is still restored.
    for (const auto& c : cases) EXPECT_EQ(printedDate(parseWeekEnding(c.day)), c.printed) << c.day;
    QLocale::setDefault(before);
}

TEST_F(TimesheetPdf, TextsStayInsideTheirBoxes) {
    QImage bitmap(kPageWidthPixels, kPageHeightPixels, QImage::Format_RGB888);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    // With the same scale as a page, the boxes below can be given in points, and dark() converts
    // them back to the same pixels.
    painter.scale(kPixelsPerPoint, kPixelsPerPoint);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // A single line cut at the box's right edge.
    const QRectF nameBox(41, 100, 60, 18);
    drawTimesheetText(painter, "Bartholomew Fitzgerald Montgomery", nameBox, 9, TextAlignment::Left, false, false);
    // More lines than the box holds: they stop at its bottom.
    const QRectF notesBox(48, 200, 200, 40.5);
    std::string notes;
    // Twelve lines at size 10 need roughly 120 points of height, about three times what the box of
    // 40.5 has.
    for (int i = 1; i <= 12; ++i) notes += fmt::format("Note line number {} of the week\n", i);
    drawTimesheetText(painter, notes, notesBox, 10, TextAlignment::Left, false, true);
    // A two-line heading in a low box is centred as a block.
    const QRectF heading(300, 300, 44, 26);
    drawTimesheetText(painter, "Total\nHours", heading, 8, TextAlignment::Centred, true, true);
    // A wrapping text in a high box starts at its top.
    const QRectF high(300, 400, 200, 100);
    drawTimesheetText(painter, "Short", high, 10, TextAlignment::Left, false, true);
    // The painter must be finished before the pixels are read, and also because an image can have
    // only one active painter and another one is opened on it below.
    painter.end();

    EXPECT_GT(dark(bitmap, nameBox), 100);
    // The strip starts at the box's right edge, 41 + 60 = 101, and is taller than the box, so ink
    // that spills over diagonally is caught too.
    EXPECT_EQ(dark(bitmap, QRectF(nameBox.right(), 95, 200, 28)), 0) << "nothing past the name box";
    EXPECT_GT(dark(bitmap, notesBox), 500);
    EXPECT_EQ(dark(bitmap, QRectF(40, notesBox.bottom(), 250, 50)), 0) << "nothing below the notes box";
    // The box of 26 points is halved at y 313, and each half must hold one of the two lines.
    EXPECT_GT(dark(bitmap, QRectF(300, 300, 44, 13)), 20) << "first heading line";
    EXPECT_GT(dark(bitmap, QRectF(300, 313, 44, 13)), 20) << "second heading line";
    EXPECT_GT(dark(bitmap, QRectF(300, 400, 200, 14)), 20) << "at the top";
    // From y 416 to the bottom of the box at 500 nothing may be printed. A text centred in the box
    // would sit near y 450 and fail here.
    EXPECT_EQ(dark(bitmap, QRectF(300, 416, 200, 84)), 0);

    // The byte C3 opens a two-byte UTF-8 sequence whose second byte is absent. Such a text is
    // refused with an exception and not drawn with a substitute character.
    QPainter again(&bitmap);
    EXPECT_EQ(test::messageOf([&] {
                  drawTimesheetText(again, "bad \xC3", QRectF(0, 0, 50, 20), 9, TextAlignment::Left, false, false);
              }),
              "Invalid timesheet text.");
}

// Each case spoils one thing in an otherwise valid call, then compares the message, the older
// output file and the contents of both folders.
TEST_F(TimesheetPdf, FailuresLeaveTheOutputAsItWasAndNoTemporaryFile) {
    const fs::path target = out_ / "week.pdf";
    // Gives each case its own three-row sheet with a single change, so rows[1] and rows[2] exist
    // for the changes that touch them.
    const auto sheetWith = [](std::function<void(Sheet&)> change) {
        Sheet sheet = week(3);
        change(sheet);
        return sheet;
    };
    const struct {
        const char* name;
        fs::path output;
        Sheet sheet;
        // Runs after the common files have been reset, for the cases whose fault lies on the disk
        // and not in the sheet. It stays empty where no such step is needed.
        std::function<void()> prepare;
        const char* message;
    } cases[] = {
        {"no inspector",
         target,
         sheetWith([](Sheet& s) { s.inspector.clear(); }),
         {},
         "Set an inspector in Settings before generating a timesheet."},
        {"no rows",
         target,
         sheetWith([](Sheet& s) { s.rows.clear(); }),
         {},
         "Set an inspector in Settings before generating a timesheet."},
        {"bad week", target, sheetWith([](Sheet& s) { s.weekEnding = "2026-02-30"; }), {}, "Invalid week ending date."},
        {"97 quarters",
         target,
         sheetWith([](Sheet& s) { s.rows[2].quarters[6] = 97; }),
         {},
         "Invalid timesheet hours."},
        {"negative quarters",
         target,
         sheetWith([](Sheet& s) { s.rows[1].quarters[0] = -1; }),
         {},
         "Invalid timesheet hours."},
        {"the logo", logo_, week(3), {}, "Choose a different output filename."},
        {"no logo", target, week(3), [&] { fs::rename(logo_, out_ / "moved.png"); },
         "Cannot render the timesheet PDF."},
        {"not UTF-8",
         target,
         sheetWith([](Sheet& s) { s.rows[1].name = "Bad \xFF name"; }),
         {},
         "Invalid timesheet text."},
        {"invalid branding", target, week(3), [&] { test::writeFile(branding(), "<CompanyBranding version=\"2\"/>"); },
         "Unsupported CompanyBranding.xml."},
        {"no company logo", target, week(3),
         [&] {
             // The document names a .jpg that is not in the folder, so with branding switched on
             // the rendering has to fail and not leave the logo out.
             test::writeBranding(assets_.path(), {{"Enabled", "true"}, {"Name", "A"}, {"Logo", "company-logo.jpg"}});
         },
         "Company logo is unavailable."},
        {"missing folder", out_ / "gone" / "week.pdf", week(3), {}, "Cannot create the timesheet PDF."},
        {"a folder", out_ / "folder.pdf", week(3), [&] { fs::create_directories(out_ / "folder.pdf"); },
         "Cannot save output. Close any viewer using the file and check folder permissions."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from the same files. The logo is written anew because one case moves
        // it away, and the moved copy is removed from the output folder.
        test::writeFile(target, "old");
        test::writeLogo(logo_, 320, 156, kFormLogoColour);
        test::writeFile(branding(), "<CompanyBranding version=\"1\"><Enabled>false</Enabled></CompanyBranding>");
        fs::remove_all(out_ / "moved.png");
        // Calling an empty std::function throws std::bad_function_call, so the cases without a
        // preparation skip the call.
        if (c.prepare) c.prepare();
        // The snapshots are taken after the preparation, so its own changes are part of the
        // expected state and only what writeTimesheetPdf adds or removes would show.
        const std::vector<std::string> outputs = folderEntries(out_.path());
        const std::vector<std::string> assets = folderEntries(assets_.path());
        EXPECT_EQ(test::messageOf([&] { writeTimesheetPdf(c.output, logo_, c.sheet); }), c.message);
        EXPECT_EQ(test::readFile(target), "old");
        EXPECT_EQ(folderEntries(out_.path()), outputs);
        EXPECT_EQ(folderEntries(assets_.path()), assets);
    }
}

// A disk that fills up or fails while the PDF is written: the sentence, the
// previous file byte for byte and nothing beside it; once through the
// program's writer and once on a real small file system (in a child that runs
// this test again, on whose disk the output folder lies).
TEST_F(TimesheetPdf, AFullOrFailingDiskLeavesThePreviousFileAndNoTemporaryFile) {
    // Has a value only in the child process, where it names a folder on the small file system. The
    // parent gets none and takes the second half of the test.
    const auto small = test::smallDiskFolder();
    const fs::path out = small ? *small : out_.path();
    const fs::path target = out / "week.pdf";
    const auto fails = [&] {
        EXPECT_THAT([&] { writeTimesheetPdf(target, logo_, week(3)); },
                    test::ThrowsWithText("Timesheet PDF write failed."));
    };
    const auto leftAsItWas = [&] {
        EXPECT_EQ(test::readFile(target), "old");
        EXPECT_EQ(folderEntries(out), std::vector<std::string>{"week.pdf"});
    };
    test::writeFile(target, "old");
    if (small) {
        // The space needed is measured as the drop in free bytes caused by one undisturbed write.
        // The file is then removed so that the rounds start with that space free again.
        const std::size_t before = test::freeBytes(out);
        writeTimesheetPdf(out / "measure.pdf", logo_, week(3));
        const std::size_t needed = before - test::freeBytes(out);
        fs::remove(out / "measure.pdf");
        for (const std::size_t left : test::failurePoints(needed, 1)) {
            SCOPED_TRACE(testing::Message() << left << " of " << needed << " bytes free");
            // The filler leaves just the given number of bytes free. It is deleted before the
            // folder is checked, since week.pdf must be the only entry there.
            test::fillDisk(out / "filler", left);
            fails();
            fs::remove(out / "filler");
            leftAsItWas();
        }
        // The child ends here; going on would reach runOnSmallDisk and start a further child.
        return;
    }
    // An undisturbed write is counted first, because the points at which to fail are derived from
    // that count.
    const test::WriteCount count = test::countWrites([&] { writeTimesheetPdf(out / "measure.pdf", logo_, week(3)); });
    fs::remove(out / "measure.pdf");
    for (const test::DiskFailure& failure : test::diskFailures(count, 1)) {
        SCOPED_TRACE(testing::PrintToString(failure));
        // The failing writer has to live until the end of the round, so it is held in a variable
        // even though nothing reads it.
        const auto disk = failure.writer();
        EXPECT_THAT([&] { writeTimesheetPdf(target, logo_, week(3)); },
                    test::ThrowsWithText(failure.flush ? "Cannot flush output file." : "Timesheet PDF write failed."));
        // After this late failure the name already belongs to the new file. The old content is put
        // back by hand, so here the check that follows only tells that no other file was left.
        if (failure.lastFlush) test::writeFile(target, "old");  // the new file had taken the name
        leftAsItWas();
    }
    test::runOnSmallDisk(8 << 20);
}

// A week too large for one PDF file is refused as soon as that is certain,
// before the page that would pass the largest offset is written: the reason
// in words, the previous file as it was, nothing beside it, and no byte of
// the refused page on the disk.
TEST_F(TimesheetPdf, AWeekTooLargeForOnePdfFileIsRefusedBeforeThePageThatWouldPassIt) {
    const fs::path target = out_ / "week.pdf";
    // Two pages: where each starts, and where the table after them does.
    writeTimesheetPdf(target, logo_, week(14));
    // The offsets come from a real file of the same sheet, so the limits below fit whatever size
    // the pages have. pages[1] is where the second page starts, and so the number of bytes before
    // it.
    const test::ImagePdfParts parts = test::imagePdfParts(test::readFile(target), 2);
    const struct {
        const char* name;
        // With table - 1 the table would begin one byte beyond the limit. The second page is what
        // pushes it there, so writing must stop before that page, at pages[1] bytes or fewer.
        std::uint64_t largest;
        std::size_t written;  // the most that may reach the disk
    } cases[] = {
        {"the table would start one byte past the limit", parts.table - 1, parts.pages[1]},
        {"the first page passes it", 4096, parts.pages[0]},
        {"two pages cannot fit at all", 500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(target, "old");
        // Stands in for the disk in this round to count the bytes that reach it; the refusal
        // itself comes from the size limit passed as the last argument.
        const test::FailingWriter disk;
        EXPECT_EQ(test::messageOf([&] { writeTimesheetPdf(target, logo_, week(14), c.largest); }),
                  "Timesheet PDF write failed." + test::pdfTooLargeReason(c.largest));
        EXPECT_LE(disk.written(), c.written);
        EXPECT_EQ(test::readFile(target), "old");
        EXPECT_EQ(folderEntries(out_.path()), std::vector<std::string>{"week.pdf"});
    }
}

// An output is refused when it leads to the database, the settings or the source form, however the
// path is spelled: through a symbolic link, with a "." inside, or by name alone.
TEST_F(TimesheetPdf, ApplicationFilesAndTheSourceFormAreNotOutputs) {
    const fs::path database = data_ / "inspections.sqlite3";
    const fs::path settings = data_ / "settings.xml";
    test::writeFile(database, "db");
    test::writeFile(settings, "<Settings/>");
    fs::create_symlink(database, out_ / "link-to-db.sqlite3");
    const struct {
        // The last three cases are near misses that must be accepted: another letter case, or the
        // form's name in a different folder. The names ending in -wal, -shm and -journal are files
        // SQLite keeps beside its database, so they are refused as well.
        fs::path output;
        bool refused;
    } cases[] = {{database, true},
                 {settings, true},
                 {out_ / "link-to-db.sqlite3", true},
                 {data_ / "." / "settings.xml", true},
                 {assets_ / "timesheet" / "TimeSheet.pdf", true},  // refused by name while it does not exist
                 {data_ / "inspections.sqlite3-wal", true},
                 {data_ / "inspections.sqlite3-shm", true},
                 {data_ / "inspections.sqlite3-journal", true},
                 {out_ / "Timesheet.pdf", false},
                 {data_ / "Settings.xml", false},
                 {assets_ / "TimeSheet.pdf", false}};
    for (const auto& c : cases) {
        // messageOf gives "(no exception)" when the call returns normally, so one comparison
        // serves both kinds of case.
        EXPECT_EQ(test::messageOf([&] { checkTimesheetOutput(c.output, database, settings, assets_.path()); }),
                  c.refused ? "Choose a filename other than application data or the source form." : "(no exception)")
            << c.output;
    }
    EXPECT_EQ(timesheetSavedText(2, out_ / "Timesheet.pdf"), "2 page(s) saved.\n" + (out_ / "Timesheet.pdf").string());
}

}  // namespace
}  // namespace pole::timesheet
