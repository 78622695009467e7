/*
 * Chooses a screen, sizes and places the main window on it, and repeats the placement when the
 * device mode changes. Qt works in logical pixels while the placement rule works in physical ones,
 * so values are converted on the way in and back on the way out. The launch creates the window
 * first and activates it last; activation records the mode that later placements are compared
 * with.
 */
#include "App/App.h"

#include "App/MainWindow.h"
#include "Diagnostics/DiagnosticLog.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pole {
namespace {

// Rounds to the nearest pixel, halves away from zero: 101 at ratio 1.5 is 151.5 and becomes 152.
// toLogical turns 152 back into 101.
int toPhysical(int logical, qreal ratio) { return static_cast<int>(std::lround(logical * ratio)); }

int toLogical(int physical, qreal ratio) { return static_cast<int>(std::lround(physical / ratio)); }

// The far edges are computed as left plus width because QRect::right() is one less than that. Each
// edge is rounded by itself, so rectangles that touch in logical pixels still touch in physical
// ones.
ui::Rect physicalRect(const QRect& logical, qreal ratio) {
    return {toPhysical(logical.left(), ratio), toPhysical(logical.top(), ratio),
            toPhysical(logical.left() + logical.width(), ratio), toPhysical(logical.top() + logical.height(), ratio)};
}

constexpr int kProvisionalSize = 320;

}  // namespace

// The launch calls this before the main window exists, so the cursor's screen usually decides
// then. The result is null when there is no screen at all.
QScreen* startupMonitor() {
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->screen() != nullptr) {
        return active->screen();
    }
    if (QScreen* underCursor = QGuiApplication::screenAt(QCursor::pos())) {
        return underCursor;
    }
    return QGuiApplication::primaryScreen();
}

void App::createMainWindow() {
    window = std::make_unique<MainWindow>();
    // Every path that shows the window sets the section title first.
    window->setWindowTitle(QStringLiteral("Orlantic"));
    // The rule captures this, so the window must not outlive the App that owns it.
    window->setCloseRule([this] { return mayClose(); });
}

StartupGeometry App::startupGeometry(QScreen* screen) {
    QScreen* target = screen != nullptr ? screen : window->screen();
    if (target == nullptr) {
        target = QGuiApplication::primaryScreen();
    }
    // Without any screen the ratio is 1 and the work area is empty, so the code below still runs
    // without a null access.
    const qreal ratio = target != nullptr ? target->devicePixelRatio() : 1.0;
    const QRect available = target != nullptr ? target->availableGeometry() : QRect();

    // A provisional size at the work area's corner puts the window on that screen.
    window->move(available.topLeft());
    window->resize(std::min(available.width(), kProvisionalSize), std::min(available.height(), kProvisionalSize));

    StartupGeometry result;
    result.dpi = static_cast<int>(std::lround(96 * ratio));
    result.work = physicalRect(available, ratio);
    const ui::FrameSize logicalFrame = window->frameSize();
    // The frame is measured after the move, then converted, because the placement rule expects
    // physical pixels throughout.
    const ui::FrameSize frame{toPhysical(logicalFrame.width, ratio), toPhysical(logicalFrame.height, ratio)};
    const ui::Rect placed = ui::startupWindowRect(result.work, result.dpi, frame);

    // resize sets the client area, while the placed rectangle includes the frame, so the frame is
    // taken off first. At ratio 1.5, a placed width of 1200 with a frame of 24 gives 1176, or 784
    // logical. A negative frame size counts as zero.
    window->resize(toLogical(placed.width() - std::max(frame.width, 0), ratio),
                   toLogical(placed.height() - std::max(frame.height, 0), ratio));
    window->move(toLogical(placed.left, ratio), toLogical(placed.top, ratio));

    result.outer = physicalRect(window->frameGeometry(), ratio);
    result.clientWidth = toPhysical(window->width(), ratio);
    result.clientHeight = toPhysical(window->height(), ratio);
    // Qt scales every window for the DPI of the screen it is on.
    result.perMonitorV2 = true;
    return result;
}

void App::activateWindow(QScreen* launchScreen) {
    const StartupGeometry placed = startupGeometry(launchScreen);
    logDiagnostic(fmt::format("Startup window: dpi={} pmv2={} client={}x{} outer=({},{},{},{}) work=({},{},{},{})",
                              placed.dpi, placed.perMonitorV2 ? "true" : "false", placed.clientWidth,
                              placed.clientHeight, placed.outer.left, placed.outer.top, placed.outer.right,
                              placed.outer.bottom, placed.work.left, placed.work.top, placed.work.right,
                              placed.work.bottom));
    // The placement above has already put the window on the launch screen, so it is maximized
    // there.
    window->showMaximized();
    appliedMode = context.settings().Mode;
    window->raise();
    window->activateWindow();
    logDiagnostic("Window activated");
}

void App::applyStartupGeometry() {
    // An empty mode means the window has not been activated yet; the launch's first showHome ends
    // here and leaves the placement to activateWindow.
    if (appliedMode.empty() || appliedMode == context.settings().Mode) {
        return;
    }
    if (context.settings().Mode == "Handheld") {
        // The maximized state is left first, so that the size and position set next apply to a
        // normal window.
        window->showNormal();
        startupGeometry(startupMonitor());
    } else {
        window->showMaximized();
    }
    appliedMode = context.settings().Mode;
}

}  // namespace pole
