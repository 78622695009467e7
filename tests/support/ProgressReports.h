#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace pole::test {

// The figures a long operation (a backup, a restore, an export) reported, in order.
using ProgressReports = std::vector<std::pair<std::size_t, std::size_t>>;
// They start at 0, rise with every report to the total, which never changes,
// and there are at least `atLeast` of them.
void expectWholeProgress(const ProgressReports& reports, std::size_t atLeast);

}  // namespace pole::test
