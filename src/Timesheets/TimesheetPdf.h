#pragma once

#include "Reports/PdfWriter.h"
#include "Timesheets/Sheet.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class QPainter;

namespace pole::timesheet {

// The printed timesheet: portrait US Letter pages (612 by 792 points), each
// one JPEG picture of 1836 by 2376 pixels (three per point) of the payroll
// form, thirteen rows a page.
inline constexpr std::int32_t kPageWidthPoints = 612;
inline constexpr std::int32_t kPageHeightPoints = 792;
inline constexpr std::int32_t kPixelsPerPoint = 3;
inline constexpr std::int32_t kPageWidthPixels = kPageWidthPoints * kPixelsPerPoint;
inline constexpr std::int32_t kPageHeightPixels = kPageHeightPoints * kPixelsPerPoint;
inline constexpr std::size_t kRowsPerPage = 13;

// A week-ending day as the form prints it: the full English month name
// (whatever the locale), the day in two digits and the year ("June 06, 2026").
std::string printedDate(std::int32_t day);

// The number of pages the rows take, at least one.
std::size_t timesheetPageCount(std::size_t rows) noexcept;

// Draws the form of one page (0-based pageIndex of pageCount) onto a painter
// whose world units are page points, with the given rows (at most 13): title,
// return address, job, customer and week lines, the grid of names and day
// hours with their totals, the notes and the page footer. Where brandingPath
// names a CompanyBranding.xml that is switched on, the company header covers
// the form logo and the return address; no document there means no branding.
// Throws "Invalid timesheet text." and the failures of the branding document
// and of the company header.
void drawTimesheetPage(QPainter& painter, const std::filesystem::path& brandingPath, const Sheet& sheet,
                       std::span<const EmployeeHours> rows, std::size_t pageIndex, std::size_t pageCount);

// One page as a white 24-bit bitmap: the form logo stretched into its box,
// then the form of drawTimesheetPage. Throws "Cannot render the timesheet
// PDF." when the bitmap cannot be made, and those of drawTimesheetPage.
QImage renderTimesheetPage(const QImage& formLogo, const std::filesystem::path& brandingPath, const Sheet& sheet,
                           std::span<const EmployeeHours> rows, std::size_t pageIndex, std::size_t pageCount);

// A page bitmap as JPEG bytes. Throws "Cannot allocate timesheet image.",
// "Cannot render the timesheet PDF." (the encoder fails) or "Timesheet page is
// too large.".
std::vector<std::uint8_t> encodePageJpeg(const QImage& page);

// Writes the week as a PDF through a temporary file beside the output, which
// replaces the output only when complete and flushed; returns the page count.
// The form logo is the image at logoPath; the company branding is the
// CompanyBranding.xml in force. Needs the application's QGuiApplication (for
// fonts); runs on any thread. Throws, in the order checked: "Set an inspector
// in Settings before generating a timesheet.", "Invalid week ending date.",
// "Invalid timesheet hours.", "Choose a different output filename." (the
// output is the logo), "Cannot render the timesheet PDF.", "Cannot create the
// timesheet PDF.", "Timesheet PDF write failed.", "Cannot flush output
// file.", "Cannot save output. Close any viewer using the file and check
// folder permissions.", and those of the pages and the branding document. On
// failure the output is as it was and no temporary file is left. A week too
// large for one PDF file (past largestPdfOffset, smaller only in tests) fails
// as soon as that is certain, before the page that would pass it is written:
// "Timesheet PDF write failed. Reason: the document is too large for one PDF
// file, ...".
std::size_t writeTimesheetPdf(const std::filesystem::path& output, const std::filesystem::path& logoPath,
                              const Sheet& sheet, std::uint64_t largestPdfOffset = reports::kLargestPdfOffset);

// Refuses, before any work, an output that is one of the program's own files
// (isProtectedFile: the records database with its log, index and journal, and
// the settings file) or the timesheet form "timesheet/TimeSheet.pdf" of the assets
// folder: "Choose a filename other than application data or the source form.".
void checkTimesheetOutput(const std::filesystem::path& output, const std::filesystem::path& database,
                          const std::filesystem::path& settings, const std::filesystem::path& assetsFolder);

// What the user is told after a successful export: the page count,
// " page(s) saved.", a line break and the output path.
std::string timesheetSavedText(std::size_t pages, const std::filesystem::path& output);

}  // namespace pole::timesheet
