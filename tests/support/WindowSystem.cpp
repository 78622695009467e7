#include "support/WindowSystem.h"

#include <qpa/qwindowsysteminterface.h>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace pole::test {

void closeFromTheWindowManager(QWidget* window) {
    QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
    if (handle == nullptr) return;
    // The platform queues it, as the X11 connection does on WM_DELETE_WINDOW.
    QWindowSystemInterface::handleCloseEvent(handle);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

}  // namespace pole::test
