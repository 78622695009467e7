#pragma once

#include <string_view>

namespace pole::ui {

// A rectangle in screen pixels, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// Outer size minus client size of a window.
struct FrameSize {
    int width = 0;
    int height = 0;
};

// The edge or corner a user drags, numbered as window systems report it.
enum class SizingEdge : int {
    Left = 1,
    Right = 2,
    Top = 3,
    TopLeft = 4,
    TopRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    BottomRight = 8,
};

// The handheld page proportion: a client area 390 wide to 844 high.
inline constexpr int kClientWidth = 390;
inline constexpr int kClientHeight = 844;

// Turns a window rectangle proposed by a resize into one whose client area keeps
// 390:844, fits the work area and moves only the dragged sides. For the top and
// bottom edges the width follows the dragged height; otherwise the height follows
// the width. Never fails.
Rect constrainWindowSizing(const Rect& proposed, SizingEdge edge, FrameSize frame, const Rect& workArea);

// Client size 390 by 844 scaled by dpi / 96, each rounded to the nearest pixel.
struct ClientSize {
    int width = 0;
    int height = 0;
};
ClientSize scaledClientSize(int dpi);

// The start-up placement: the scaled client area plus the frame (the frame counts
// only when at least 1 pixel), each dimension capped by the work area on its own,
// centred in the work area. Throws "Invalid startup display geometry." when the
// work area is empty.
Rect startupWindowRect(const Rect& workArea, int dpi, FrameSize frame);

// Width of the page column inside a content area of the given size: the 390:844
// portrait width for that height, never wider than the area, never below 0.
double contentColumnWidth(double areaWidth, double areaHeight);

// Width of the page inside its scroller: an inset of 24 keeps clear of the scroll
// bar on every screen but the one keyed "tablet".
double pageHostWidth(double scrollerWidth, std::string_view screenKey);

}  // namespace pole::ui
