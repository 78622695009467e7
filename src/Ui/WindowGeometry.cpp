/*
 * Does the arithmetic for window rectangles and page widths on plain numbers, without calling a
 * window system. A resize is reduced to one client width, which is limited first and then gives
 * the height, so the proportion survives every limit. The start-up rectangle instead scales both
 * sides by the dpi and caps them separately.
 */
#include "Ui/WindowGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pole::ui {
namespace {

// numerator / denominator taken to the nearest integer, halves away from zero.
int nearestRatio(std::int64_t numerator, std::int64_t denominator) {
    // Doubling keeps halves exact in integers: 5 / 2 gives (10 + 2) / 4 = 3, and -5 / 2 gives -3.
    // The denominator must be positive.
    const std::int64_t twice = 2 * numerator;
    const std::int64_t rounded =
        twice >= 0 ? (twice + denominator) / (2 * denominator) : -((-twice + denominator) / (2 * denominator));
    return static_cast<int>(rounded);
}

// numerator / denominator rounded towards minus infinity.
int floorRatio(std::int64_t numerator, std::int64_t denominator) {
    // Division truncates towards zero, which is one too high for a negative inexact quotient: -7 /
    // 2 gives -3, corrected to -4.
    std::int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) {
        --quotient;
    }
    return static_cast<int>(quotient);
}

bool movesLeftSide(SizingEdge edge) {
    return edge == SizingEdge::Left || edge == SizingEdge::TopLeft || edge == SizingEdge::BottomLeft;
}

bool movesTopSide(SizingEdge edge) {
    return edge == SizingEdge::Top || edge == SizingEdge::TopLeft || edge == SizingEdge::TopRight;
}

}  // namespace

Rect constrainWindowSizing(const Rect& proposed, SizingEdge edge, FrameSize frame, const Rect& workArea) {
    int clientWidth = 0;
    // Dragging the top or bottom edge to a client height of 422 asks for a width of 195.
    if (edge == SizingEdge::Top || edge == SizingEdge::Bottom) {
        clientWidth =
            nearestRatio(static_cast<std::int64_t>(proposed.height() - frame.height) * kClientWidth, kClientHeight);
    } else {
        clientWidth = proposed.width() - frame.width;
    }
    clientWidth = std::max(clientWidth, 1);

    const int widthLimit = std::max(workArea.width() - frame.width, 1);
    // Rounding down keeps the height derived below within the work area. For a height of 101 the
    // width is 46, which needs 100; the nearest width, 47, would need 102.
    const int heightLimit = std::max(
        floorRatio(static_cast<std::int64_t>(workArea.height() - frame.height) * kClientWidth, kClientHeight), 1);
    clientWidth = std::min({clientWidth, widthLimit, heightLimit});

    const int clientHeight = nearestRatio(static_cast<std::int64_t>(clientWidth) * kClientHeight, kClientWidth);
    const int outerWidth = clientWidth + frame.width;
    const int outerHeight = clientHeight + frame.height;

    Rect result = proposed;
    // The side opposite the dragged one stays fixed. A drag of the top edge keeps left and bottom,
    // and the right side follows the new width.
    if (movesLeftSide(edge)) {
        result.left = proposed.right - outerWidth;
    } else {
        result.right = proposed.left + outerWidth;
    }
    if (movesTopSide(edge)) {
        result.top = proposed.bottom - outerHeight;
    } else {
        result.bottom = proposed.top + outerHeight;
    }
    return result;
}

ClientSize scaledClientSize(int dpi) {
    // The product is formed in 64 bits before dividing. At 144 dpi the result is 585 by 1266.
    return {nearestRatio(static_cast<std::int64_t>(kClientWidth) * dpi, 96),
            nearestRatio(static_cast<std::int64_t>(kClientHeight) * dpi, 96)};
}

Rect startupWindowRect(const Rect& workArea, int dpi, FrameSize frame) {
    if (workArea.left >= workArea.right || workArea.top >= workArea.bottom) {
        throw std::runtime_error("Invalid startup display geometry.");
    }
    const ClientSize client = scaledClientSize(dpi);
    int width = client.width + (frame.width >= 1 ? frame.width : 0);
    int height = client.height + (frame.height >= 1 ? frame.height : 0);
    // A work area of 1920 by 800 at 96 dpi without a frame gives 390 by 800, placed at 765 from
    // the left; the proportion yields to the display here.
    width = std::min(width, workArea.width());
    height = std::min(height, workArea.height());

    Rect result;
    result.left = workArea.left + (workArea.width() - width) / 2;
    result.top = workArea.top + (workArea.height() - height) / 2;
    result.right = result.left + width;
    result.bottom = result.top + height;
    return result;
}

double contentColumnWidth(double areaWidth, double areaHeight) {
    // An area 844 high gives a column of 390, or 300 when the area is just 300 wide.
    const double portrait = areaHeight * kClientWidth / kClientHeight;
    return std::max(0.0, std::min(portrait, areaWidth));
}

double pageHostWidth(double scrollerWidth, std::string_view screenKey) {
    const double inset = screenKey == "tablet" ? 0.0 : 24.0;
    return std::max(0.0, scrollerWidth - inset);
}

}  // namespace pole::ui
