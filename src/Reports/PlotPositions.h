#pragma once

#include "Reports/ReportRows.h"

#include <cstddef>
#include <vector>

namespace pole::reports {

// A pole's place on the page's small map: x east and y south, each 0 to 1.
struct PlotPosition {
    std::size_t row;  // index into the row list
    double x;
    double y;
};

// The map places of the rows first to end - 1 that have a usable fix (finite,
// latitude within ±90, longitude within ±180), in row order. The poles are
// scaled together to fill the square, north up, with east-west distances
// shrunk by the cosine of their mean latitude; the western edge lies after the
// widest empty stretch of longitude, so a group across the 180th meridian
// stays together. One place only, or all at one place, sits in the middle.
std::vector<PlotPosition> plotPositions(const std::vector<Row>& rows, std::size_t first, std::size_t end);

}  // namespace pole::reports
