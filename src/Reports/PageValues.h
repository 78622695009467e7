#pragma once

#include "Reports/ReportRows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pole::reports {

// The text all rows first to end - 1 give, else "Multiple" (also for no rows).
std::string commonValue(const std::vector<Row>& rows, std::size_t first, std::size_t end,
                        const std::function<std::string(const Row&)>& value);

// The distinct weather conditions of the rows' headers, in order, joined by " / ".
std::string weatherSummary(const std::vector<Row>& rows, std::size_t first, std::size_t end);

// "TWNSHP 12N RANGE 3W Section 5 Side A", each part only when set.
std::string legalDescription(const Header& header);

// The row's method column marks in column order: customer form Visual, Sound
// & Bore, the two partial and the two full excavation marks, reject or
// danger, internal treatment; legacy form Visual, Sound & Bore, excavated
// without decay, decay found, reject or danger, internal treatment.
std::vector<bool> methodColumns(const Row& row, Layout layout);

// One total per method column (rows marked), then the superfume and the boron
// totals (the counts that are plain digits fitting a signed 32-bit integer).
// The sums are 64-bit, so that no number of large counts wraps around.
std::vector<std::int64_t> columnTotals(const std::vector<Row>& rows, std::size_t first, std::size_t end, Layout layout);

}  // namespace pole::reports
