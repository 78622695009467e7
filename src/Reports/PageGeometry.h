#pragma once

#include <array>
#include <cstddef>

namespace pole::reports {

// Where a report page puts its texts and marks, in points of the 1008 by 612
// landscape page, origin top left, y down. The report form pictures carry the
// rulings and titles at the same places.

inline constexpr int kPageWidthPoints = 1008;
inline constexpr int kPageHeightPoints = 612;
inline constexpr int kPageWidthPixels = 4200;
inline constexpr int kPageHeightPixels = 2550;
inline constexpr double kPixelsPerPoint = 4.1666665;  // 4200 / 1008 in single precision

// Column bounds b0 to b25.
inline constexpr std::array<double, 26> kColumnBounds{
    113.2031, 148.6406, 293.8359, 315.4922, 338.1328, 361.7578, 396.2109, 432.6328, 454.2891,
    476.9297, 521.2266, 543.375,  565.5234, 594.5625, 609.3281, 622.6172, 636.3984, 650.1797,
    661.9922, 676.7578, 689.0625, 703.8281, 716.625,  730.8984, 748.125,  985.3594};

inline constexpr float kRowPitch = 18.1488f;
inline constexpr float kFirstRowTop = 168.9631f;
inline constexpr double kCellHeight = 16.1488;

// Top of the row at position i on the page, computed in single precision.
inline double rowTop(std::size_t i) { return static_cast<double>(static_cast<float>(i) * kRowPitch + kFirstRowTop); }

// The first method column lies between b13 and b14.
inline constexpr std::size_t kFirstMethodBound = 13;
inline constexpr std::size_t kCustomerMethodColumns = 8;
inline constexpr std::size_t kLegacyMethodColumns = 6;

// The column totals stand in this band.
inline constexpr double kTotalsTop = 533;
inline constexpr double kTotalsHeight = 17;

// The GPS map: a square of this side with its top left corner here.
inline constexpr double kMapLeft = 42;
inline constexpr double kMapTop = 112;
inline constexpr double kMapSide = 48;

}  // namespace pole::reports
