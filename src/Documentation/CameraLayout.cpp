#include "Documentation/CameraLayout.h"

#include <algorithm>

namespace pole::camera {

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 8;
constexpr int kListHeight = 30;  // the closed list; the open one floats over the window
constexpr int kStatusTop = 52;
constexpr int kStatusHeight = 52;
constexpr int kPreviewTop = 112;
constexpr int kButtonHeight = 48;

}  // namespace

CameraWindowLayout cameraWindowLayout(int width, int height) {
    CameraWindowLayout layout;
    const int inner = std::max(1, width - 2 * kMargin);
    layout.cameraList = QRect(kMargin, kMargin, inner, kListHeight);
    layout.statusLine = QRect(kMargin, kStatusTop, inner, kStatusHeight);
    const int right = std::max(kMargin + 1, width - kMargin);
    const int bottom = std::max(kPreviewTop + 1, height - 80);
    layout.preview = QRect(kMargin, kPreviewTop, right - kMargin, bottom - kPreviewTop);
    const int button = std::max(1, (width - 2 * kMargin - 2 * kGap) / 3);
    const int top = height - 64;
    layout.capture = QRect(kMargin, top, button, kButtonHeight);
    layout.accept = QRect(kMargin + kGap + button, top, button, kButtonHeight);
    layout.cancel = QRect(kMargin + 2 * (kGap + button), top, button, kButtonHeight);
    return layout;
}

QSize cameraWindowSize(QSize monitor) { return {std::min(800, monitor.width()), std::min(760, monitor.height())}; }

QSize cameraWindowMinimumSize(QSize monitor) {
    return {std::min(monitor.width(), 320), std::min(monitor.height(), 400)};
}

QRect letterboxRect(QSize preview, QSize frame) {
    if (preview.isEmpty() || frame.isEmpty()) return {};
    const double scale = std::min(static_cast<double>(preview.height()) / frame.height(),
                                  static_cast<double>(preview.width()) / frame.width());
    const int width = static_cast<int>(scale * frame.width());
    const int height = static_cast<int>(scale * frame.height());
    return {(preview.width() - width) / 2, (preview.height() - height) / 2, width, height};
}

}  // namespace pole::camera
