#pragma once

#include "Reports/ReportResult.h"
#include "Reports/ReportRows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;

namespace pole::reports {

// Fills one report page with the rows first to end - 1 (at most 20): the page
// header texts, the poles on the small GPS map, one line of cells per row with
// the method marks, the estimated-vintage ellipse and the decay diagram, and
// the column totals. The painter's world units are page points (the form
// picture beneath carries the rulings). Shortened texts are counted in
// result.truncatedFields; a decay diagram that cannot be read adds the note
// "Drawing unavailable for record <id>". Throws "Report contains invalid
// UTF-8 text.".
void pageRows(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t end,
              std::uint64_t pageNumber, std::uint64_t pageCount, Result& result, Layout layout);

}  // namespace pole::reports
