#pragma once

#include "Core/Inspection.h"
#include "Core/Progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The most columns and data rows one worksheet holds, and the most UTF-16
// code units of one text cell.
inline constexpr std::size_t kExcelMaxColumns = 16'384;
inline constexpr std::size_t kExcelMaxDataRows = 1'048'575;
inline constexpr std::size_t kExcelMaxCellUnits = 32'767;

// Writes the table as a workbook with one worksheet to the target, through a
// temporary sibling that replaces the target only when it is complete; on any
// failure the target is as it was and no temporary file remains. Throws
// std::runtime_error with the sentence to show. Reports its progress as the
// rows are written (an exception from the callback stops the export).
void saveExcelExport(const std::filesystem::path& target, const ExportTable& table, const Progress& progress = {});

// Appends the worksheet row with the 1-based number: inline strings (the
// heading style in row 1), and numbers in an EDM column's data cells that hold
// a plain decimal number.
void writeXlsxRow(std::string& sheet, const std::vector<std::string>& texts, std::uint32_t rowNumber,
                  const ExportTable& table);

// Column letters of a 0-based index: A ... Z, AA ... ZZ, AAA ... XFD.
std::string excelColumnName(std::size_t index);

// The text escaped for XML content and double-quoted attributes. Throws "A
// field contains an unsupported XML control character." for a character XML
// cannot carry (control characters other than tab, line feed and carriage
// return; U+FFFE, U+FFFF) and "Invalid UTF-8 export text." for bytes that are
// not UTF-8.
std::string escapeXlsxText(std::string_view text);

}  // namespace pole
