/*
 * Compares recorded (done, total) pairs with their neighbours through gtest.
 */
#include "support/ProgressReports.h"

#include <gtest/gtest.h>

namespace pole::test {

void expectWholeProgress(const ProgressReports& reports, std::size_t atLeast) {
    // Fatal, unlike the checks below: front() and back() need a report, so atLeast is 1 or more.
    ASSERT_GE(reports.size(), atLeast);
    EXPECT_EQ(reports.front().first, 0u);
    EXPECT_EQ(reports.back().first, reports.back().second);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, reports.front().second);
        EXPECT_GT(reports[i].first, reports[i - 1].first) << i;
    }
}

}  // namespace pole::test
