/*
 * Draws a timesheet week as bitmap pages and writes them as JPEG images into a PDF.
 * writeTimesheetPdf drives the work: it checks the sheet and the paths, loads the logo once, then
 * renders, encodes and adds one page at a time to a temporary file that finally replaces the
 * output. renderTimesheetPage prepares the bitmap and its scale, and drawTimesheetPage lays out
 * the form in points. The application's Qt GUI object must exist before anything is rendered.
 * checkTimesheetOutput and timesheetSavedText serve the caller before and after the writing.
 */
#include "Timesheets/TimesheetPdf.h"

#include "Configuration/CompanyBranding.h"
#include "Core/CivilDate.h"
#include "Core/FileOutputStream.h"
#include "Core/Files.h"
#include "Core/ProtectedFiles.h"
#include "Reports/CompanyHeader.h"
#include "Reports/PdfWriter.h"
#include "Reports/TemporaryOutput.h"
#include "Timesheets/QuarterHours.h"
#include "Timesheets/TimesheetText.h"
#include "Timesheets/WeekEnding.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QString>

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::timesheet {

namespace {

constexpr const char* kRenderFailed = "Cannot render the timesheet PDF.";
constexpr const char* kWriteFailed = "Timesheet PDF write failed.";
// In points, like the other measures here; the painter's scale turns it into pixels.
constexpr double kPenWidth = 0.7;
// 216 pixels per inch, stored with the page bitmap.
constexpr int kDotsPerMeter = 8504;

// The issuer of the printed form: where it is returned to.
constexpr std::array<const char*, 3> kReturnAddress{"P.O. Box 1187", "Elk City, OK 73648", "www.haldrin.example"};

// Month names are those of the printed English form, whatever the locale.
constexpr std::array<const char*, 12> kMonthNames{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
constexpr std::array<const char*, 7> kDayHeadings{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// The grid: a name column, seven day columns, the total and the office column.
constexpr double kGridLeft = 38;
constexpr double kGridRight = 574;
constexpr double kGridTop = 242;
constexpr double kHeadingBottom = 268;
constexpr double kRowHeight = 18;
// Follows from the row count, so raising kRowsPerPage pushes the grid down towards the notes,
// whose position is fixed separately.
constexpr double kGridBottom = kHeadingBottom + kRowHeight * static_cast<double>(kRowsPerPage);
// The columns join without gaps: 282 + 7 * 30 = 492 is where the total begins, 492 + 44 = 536 the
// office column, and 536 + 38 = 574 the right edge.
constexpr double kFirstDayX = 282;
constexpr double kDayWidth = 30;
constexpr double kTotalX = 492;
constexpr double kTotalWidth = 44;
constexpr double kOfficeX = 536;
constexpr double kOfficeWidth = 38;
// Repeats the column edges as plain numbers, so a changed column start or width must be changed
// here too, or the text drifts away from its lines.
constexpr std::array<double, 11> kGridVerticals{38, 282, 312, 342, 372, 402, 432, 462, 492, 536, 574};

const QRectF kFormLogo(42, 36, 160, 78);
// Reaches past the branding box on all sides, from 39 to 231 across and 31 to 182 down. That hides
// the form logo and the return address box together with the outer half of its border line.
const QRectF kBrandingCover(39, 31, 192, 151);
const QRectF kBrandingBox(40, 32, 190, 148);

void drawLine(QPainter& painter, double x1, double y1, double x2, double y2) {
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void drawBox(QPainter& painter, const QRectF& box) { painter.drawRect(box); }

void text(QPainter& painter, std::string_view value, const QRectF& box, double size, TextAlignment alignment,
          bool bold = false, bool wrap = false) {
    drawTimesheetText(painter, value, box, size, alignment, bold, wrap);
}

// A deployment without CompanyBranding.xml prints the form's own logo and
// return address, as one whose branding is switched off.
bool brandingSwitchedOn(const fs::path& brandingPath) {
    if (brandingPath.empty() || !fs::exists(brandingPath)) return false;
    return readCompanyBranding(brandingPath).enabled;
}

void drawRow(QPainter& painter, const EmployeeHours& row, double y) {
    // Starts 3 points inside the name column and ends at 279, 3 points before the first day
    // column.
    text(painter, row.name, QRectF(41, y, 238, kRowHeight), 9, TextAlignment::Left);
    for (std::size_t d = 0; d < row.quarters.size(); ++d) {
        // A day without a value stays blank, while a stored zero is printed as 0.
        if (!row.quarters[d]) continue;
        text(painter, formatQuarterHours(*row.quarters[d]),
             QRectF(kFirstDayX + kDayWidth * static_cast<double>(d), y, kDayWidth, kRowHeight), 9,
             TextAlignment::Centred);
    }
    // Printed for every row, so a person without any hours shows a total of 0.
    text(painter, formatQuarterHours(totalQuarters(row.quarters)), QRectF(kTotalX, y, kTotalWidth, kRowHeight), 9,
         TextAlignment::Centred, true);
    // The office column stays empty.
}

QImage loadFormLogo(const fs::path& logoPath) {
    QImage logo(QString::fromStdString(pathToUtf8(logoPath)));
    // QImage reports a missing or undecodable file as a null image and does not throw, so the
    // failure has to be turned into an exception here.
    if (logo.isNull()) throw std::runtime_error(kRenderFailed);
    return logo;
}

// Runs before any file is created, so that a sheet which cannot be printed leaves an existing
// output alone.
void checkSheet(const Sheet& sheet) {
    if (sheet.inspector.empty() || sheet.rows.empty()) {
        throw std::runtime_error("Set an inspector in Settings before generating a timesheet.");
    }
    // The result is dropped; the call is here so that a malformed date is refused now and not in
    // the middle of drawing.
    parseWeekEnding(sheet.weekEnding);
    for (const EmployeeHours& row : sheet.rows) {
        for (const std::optional<std::int32_t>& day : row.quarters) {
            // Both ends are allowed, 0 and 96, and a day without a value passes.
            if (day && (*day < 0 || *day > kQuartersPerDay)) throw std::runtime_error("Invalid timesheet hours.");
        }
    }
}

}  // namespace

std::string printedDate(std::int32_t day) {
    const CivilDate date = civilFromDays(day);
    // Months count from 1 and the array from 0, and at() throws if the month is out of range. The
    // day is padded to two digits, so the fourth of July reads "July 04".
    return fmt::format("{} {:02}, {:04}", kMonthNames.at(static_cast<std::size_t>(date.month - 1)), date.day,
                       date.year);
}

std::size_t timesheetPageCount(std::size_t rows) noexcept {
    // Rounds up: exactly kRowsPerPage rows fill one page and one row more starts a second. No rows
    // still make one page.
    return rows == 0 ? 1 : (rows + kRowsPerPage - 1) / kRowsPerPage;
}

// Expects a painter already scaled to points, with the form logo drawn if it is wanted. The rows
// are this page's share, while the names, week and notes come from the whole sheet and repeat on
// each page.
void drawTimesheetPage(QPainter& painter, const fs::path& brandingPath, const Sheet& sheet,
                       std::span<const EmployeeHours> rows, std::size_t pageIndex, std::size_t pageCount) {
    // More rows than the grid holds would run over the notes below it, so they are refused and not
    // cut off.
    if (!painter.isActive() || rows.size() > kRowsPerPage) throw std::runtime_error(kRenderFailed);
    QPen pen(Qt::black);
    pen.setWidthF(kPenWidth);
    painter.setPen(pen);
    // Boxes are drawn as outlines only; a filled brush would paint over what lies inside them.
    painter.setBrush(Qt::NoBrush);

    text(painter, "PAYROLL", QRectF(230, 36, 342, 65), 32, TextAlignment::Centred, true);
    drawBox(painter, QRectF(40, 123, 190, 57));
    text(painter, kReturnAddress[0], QRectF(48, 127, 175, 15), 10, TextAlignment::Left, true);
    text(painter, kReturnAddress[1], QRectF(48, 143, 175, 15), 10, TextAlignment::Left, true);
    text(painter, kReturnAddress[2], QRectF(48, 159, 175, 14), 10, TextAlignment::Left, true);

    // Must follow the form's own address: the white rectangle covers the logo and address already
    // drawn, and the company header then takes their place.
    if (brandingSwitchedOn(brandingPath)) {
        painter.fillRect(kBrandingCover, Qt::white);
        drawCompanyHeader(painter, brandingPath, kBrandingBox, false, CompanyHeaderLayout::LogoAbove);
        // Puts the form's pen back for the grid, whatever the header drawing left set.
        painter.setPen(pen);
    }

    text(painter, "Job Number: " + sheet.job, QRectF(282, 170, 292, 19), 10, TextAlignment::Left);
    text(painter, "Customer: " + sheet.customer, QRectF(282, 190, 292, 19), 10, TextAlignment::Left);
    text(painter, "Week Ending: " + printedDate(parseWeekEnding(sheet.weekEnding)), QRectF(282, 210, 292, 19), 10,
         TextAlignment::Left);
    drawLine(painter, 282, 231, 574, 231);

    for (const double x : kGridVerticals) drawLine(painter, x, kGridTop, x, kGridBottom);
    drawLine(painter, kGridLeft, kGridTop, kGridRight, kGridTop);
    drawLine(painter, kGridLeft, kHeadingBottom, kGridRight, kHeadingBottom);
    // Starts at 1 because the line under the headings is already drawn; the last pass draws the
    // bottom edge. Rows without a person are ruled as well, so each page shows the full grid.
    for (std::size_t i = 1; i <= kRowsPerPage; ++i) {
        const double y = kHeadingBottom + kRowHeight * static_cast<double>(i);
        drawLine(painter, kGridLeft, y, kGridRight, y);
    }

    const double headingHeight = kHeadingBottom - kGridTop;
    text(painter, "Employee Name", QRectF(41, kGridTop, 238, headingHeight), 10, TextAlignment::Centred, true);
    for (std::size_t d = 0; d < kDayHeadings.size(); ++d) {
        // Heading d stands over quarters[d], since both count from Sunday.
        text(painter, kDayHeadings[d],
             QRectF(kFirstDayX + kDayWidth * static_cast<double>(d), kGridTop, kDayWidth, headingHeight), 8,
             TextAlignment::Centred, true);
    }
    text(painter, "Total\nHours", QRectF(kTotalX, kGridTop, kTotalWidth, headingHeight), 8, TextAlignment::Centred,
         true, true);
    text(painter, "Office\nUse", QRectF(kOfficeX, kGridTop, kOfficeWidth, headingHeight), 8, TextAlignment::Centred,
         true, true);

    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The first row begins right under the headings: row 0 at 268, row 2 at 268 + 2 * 18 =
        // 304.
        drawRow(painter, rows[r], kHeadingBottom + kRowHeight * static_cast<double>(r));
    }

    text(painter, "Notes:", QRectF(40, 511, 60, 18), 10, TextAlignment::Left, true);
    drawBox(painter, QRectF(40, 533, 534, 125));
    // Lies 8 points inside the box on each side: 534 - 16 = 518 wide and 125 - 16 = 109 high.
    text(painter, sheet.notes, QRectF(48, 541, 518, 109), 10, TextAlignment::Left, false, true);
    text(painter, fmt::format("Page {} of {}", pageIndex + 1, pageCount), QRectF(40, 715, 534, 16), 8,
         TextAlignment::Centred);
}

QImage renderTimesheetPage(const QImage& formLogo, const fs::path& brandingPath, const Sheet& sheet,
                           std::span<const EmployeeHours> rows, std::size_t pageIndex, std::size_t pageCount) {
    QImage bitmap(kPageWidthPixels, kPageHeightPixels, QImage::Format_RGB888);
    // QImage gives a null image when it cannot allocate the pixels.
    if (bitmap.isNull()) throw std::runtime_error(kRenderFailed);
    bitmap.setDotsPerMeterX(kDotsPerMeter);
    bitmap.setDotsPerMeterY(kDotsPerMeter);
    // A new QImage holds uninitialized pixels, so without this the paper would show garbage.
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    if (!painter.isActive()) throw std::runtime_error(kRenderFailed);
    // From here on coordinates are points, which lets the layout constants serve any pixel
    // density.
    painter.scale(kPixelsPerPoint, kPixelsPerPoint);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Goes under everything else, because company branding hides it by painting over it.
    painter.drawImage(kFormLogo, formLogo);
    drawTimesheetPage(painter, brandingPath, sheet, rows, pageIndex, pageCount);
    // Detaches the painter before the bitmap is returned; a paint device must not be handed on or
    // destroyed while still being painted.
    painter.end();
    return bitmap;
}

std::vector<std::uint8_t> encodePageJpeg(const QImage& page) {
    return reports::encodePage(page,
                               {"Cannot allocate timesheet image.", kRenderFailed, "Timesheet page is too large."});
}

std::size_t writeTimesheetPdf(const fs::path& output, const fs::path& logoPath, const Sheet& sheet,
                              std::uint64_t largestPdfOffset) {
    checkSheet(sheet);
    // Replacing the output would otherwise destroy the logo that the form is printed with.
    if (isSameFile(output, logoPath)) throw std::runtime_error("Choose a different output filename.");
    const fs::path brandingPath = loadReportBranding();
    // Text needs the application's font database.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::runtime_error(kRenderFailed);
    }
    const QImage formLogo = loadFormLogo(logoPath);

    const std::size_t pageCount = timesheetPageCount(sheet.rows.size());
    removeStaleTemporaries(output);
    // The path is needed until the replacement at the end, so this object lives outside the
    // stream's block. A sibling of the output keeps that replacement within one folder.
    const TemporaryOutputFile temporary(makeTempSibling(output));
    {
        // The inner block ends the stream's life before the file is flushed and renamed.
        FileOutputStream stream(temporary.path());
        if (!stream.is_open()) throw std::runtime_error("Cannot create the timesheet PDF.");
        try {
            reports::PdfWriter writer(stream, pageCount, kPageWidthPoints, kPageHeightPoints, kPageWidthPixels,
                                      kPageHeightPixels, largestPdfOffset);
            const std::span<const EmployeeHours> rows(sheet.rows);
            for (std::size_t k = 0; k < pageCount; ++k) {
                const std::size_t first = k * kRowsPerPage;
                // The last page takes what is left. The subtraction cannot wrap, because
                // checkSheet has refused a sheet without rows and every k below pageCount starts
                // at an existing row.
                const std::size_t count = std::min(kRowsPerPage, rows.size() - first);
                // The bitmap is a temporary that is gone when the statement ends, so a large crew
                // does not pile up uncompressed pages in memory.
                writer.addPage(encodePageJpeg(
                    renderTimesheetPage(formLogo, brandingPath, sheet, rows.subspan(first, count), k, pageCount)));
            }
            try {
                // A runtime error from finishing becomes the general write sentence, whereas one
                // from rendering or encoding a page keeps its own.
                writer.finish();
            } catch (const std::runtime_error&) {
                throw std::runtime_error(kWriteFailed);
            }
        } catch (const reports::PdfTooLarge& tooLarge) {
            throw std::runtime_error(tooLarge.sentence(kWriteFailed));
        }
        // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
        // It must be checked before the output is replaced.
        if (!stream.close()) throw std::runtime_error(kWriteFailed);
    }
    // The contents go to disk before the name does; in the other order a power loss could leave
    // the output's name on an incomplete file.
    flushFile(temporary.path());
    replaceFile(temporary.path(), output);
    return pageCount;
}

// writeTimesheetPdf does not call this, so the caller has to run it on the chosen name first. It
// compares paths and writes nothing.
void checkTimesheetOutput(const fs::path& output, const fs::path& database, const fs::path& settings,
                          const fs::path& assetsFolder) {
    if (isProtectedFile(output, database, settings) ||
        isSameFile(output, assetsFolder / "timesheet" / "TimeSheet.pdf")) {
        throw std::runtime_error("Choose a filename other than application data or the source form.");
    }
}

std::string timesheetSavedText(std::size_t pages, const fs::path& output) {
    // Two pages give "2 page(s) saved." with the path on the next line, converted to UTF-8 so that
    // non-ASCII folder names are kept.
    return fmt::format("{} page(s) saved.\n{}", pages, pathToUtf8(output));
}

}  // namespace pole::timesheet
