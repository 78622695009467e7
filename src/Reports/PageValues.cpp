#include "Reports/PageValues.h"

#include "Core/Text.h"
#include "Core/WeatherCondition.h"
#include "Reports/PageGeometry.h"

#include <algorithm>
#include <set>

namespace pole::reports {

std::string commonValue(const std::vector<Row>& rows, std::size_t first, std::size_t end,
                        const std::function<std::string(const Row&)>& value) {
    std::set<std::string> values;
    for (std::size_t i = first; i < std::min(end, rows.size()); ++i) values.insert(value(rows[i]));
    return values.size() == 1 ? *values.begin() : std::string("Multiple");
}

std::string weatherSummary(const std::vector<Row>& rows, std::size_t first, std::size_t end) {
    std::string summary;
    std::set<std::string> taken;
    for (std::size_t i = first; i < std::min(end, rows.size()); ++i) {
        const std::string condition = trimWhitespace(weatherCondition(rows[i].inspection.header.weather));
        if (condition.empty() || !taken.insert(condition).second) continue;
        if (!summary.empty()) summary += " / ";
        summary += condition;
    }
    return summary;
}

std::string legalDescription(const Header& header) {
    std::vector<std::string> parts;
    if (header.township) parts.push_back("TWNSHP " + std::to_string(*header.township) + header.townshipDirection);
    if (header.rangeNumber) parts.push_back("RANGE " + std::to_string(*header.rangeNumber) + header.rangeDirection);
    if (header.section) parts.push_back("Section " + std::to_string(*header.section));
    if (!header.side.empty()) parts.push_back("Side " + header.side);
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

std::vector<bool> methodColumns(const Row& row, Layout layout) {
    const auto& m = row.marks;
    if (layout == Layout::Customer) return {m[2], m[3], m[4], m[5], m[6], m[7], row.rejectOrDanger, row.internalTreat};
    return {m[2], m[3], m[6], m[7], row.rejectOrDanger, row.internalTreat};
}

std::vector<std::int64_t> columnTotals(const std::vector<Row>& rows, std::size_t first, std::size_t end,
                                       Layout layout) {
    const std::size_t methods = layout == Layout::Customer ? kCustomerMethodColumns : kLegacyMethodColumns;
    std::vector<std::int64_t> totals(methods + 2, 0);
    const auto count = [](const std::string& text) -> std::int64_t { return parseDigits(text).value_or(0); };
    for (std::size_t i = first; i < std::min(end, rows.size()); ++i) {
        const std::vector<bool> columns = methodColumns(rows[i], layout);
        for (std::size_t j = 0; j < methods; ++j) totals[j] += columns[j] ? 1 : 0;
        totals[methods] += count(rows[i].superfumeCount);
        totals[methods + 1] += count(rows[i].boronCount);
    }
    return totals;
}

}  // namespace pole::reports
