#pragma once

#include <QRect>
#include <QSize>

namespace pole::camera {

// Where the capture window's parts go for a client area of width by height
// (device-independent pixels): camera list and status line on top, the
// preview under them, and a row of three equal buttons at the bottom.
struct CameraWindowLayout {
    QRect cameraList;
    QRect statusLine;
    QRect preview;
    QRect capture;
    QRect accept;
    QRect cancel;
};
CameraWindowLayout cameraWindowLayout(int width, int height);

// The opening size on a monitor of the given size, and the smallest size the
// user can drag it to; both are capped by the monitor.
QSize cameraWindowSize(QSize monitor);
QSize cameraWindowMinimumSize(QSize monitor);

// The part of the preview that shows the frame: the whole frame scaled by the
// smaller of the two ratios, centred, with black bars on the other sides.
// Empty for an empty preview or frame.
QRect letterboxRect(QSize preview, QSize frame);

}  // namespace pole::camera
