#pragma once

#include "Reports/ReportRows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole::reports {

inline constexpr std::size_t kRowsPerPage = 20;

// One report page: rows of one job number and one place, by index into the
// row list.
struct Page {
    std::string jobNumber;
    std::vector<std::uint64_t> rows;  // in row order, at most kRowsPerPage
    std::uint64_t number = 0;         // 1-based among the pages of its job number
    std::uint64_t count = 0;          // pages of its job number
};

// Where a record's row goes: its job number and what a page's rows share
// (the date, map number, township, range, section and side; a direction only
// beside its number).
struct PagePlace {
    std::string jobNumber;
    std::string date;
    std::string mapNumber;
    std::optional<std::int32_t> township;
    std::string townshipDirection;
    std::optional<std::int32_t> rangeNumber;
    std::string rangeDirection;
    std::optional<std::int32_t> section;
    std::string side;
};
PagePlace pagePlace(const Inspection& record);

// Groups the rows, given by their places in row order, by job number (groups
// in order of first appearance) and, within a job, by date, map number,
// township, range, section and side. A place's rows continue on its own
// latest page until that page is full, even when other places opened pages in
// between.
std::vector<Page> paginatePlaces(const std::vector<PagePlace>& places);

}  // namespace pole::reports
