/*
 * Acts as the desktop around the widgets under test by entering Qt through its private platform
 * layer, either injecting a close event or switching accessibility for a scope.
 */
#include "support/WindowSystem.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace pole::test {

void closeFromTheWindowManager(QWidget* window) {
    QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
    // A widget has no handle before its native window is created, so the call then does nothing.
    if (handle == nullptr) return;
    // The platform queues it, as the X11 connection does on WM_DELETE_WINDOW.
    QWindowSystemInterface::handleCloseEvent(handle);
    // Delivers the queued close now; processEvents then runs events its handlers posted.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

namespace {

QPlatformAccessibility* platformAccessibility() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration != nullptr ? integration->accessibility() : nullptr;
}

}  // namespace

ScreenReaderAttached::ScreenReaderAttached() {
    if (QPlatformAccessibility* platform = platformAccessibility()) platform->setActive(true);
}

ScreenReaderAttached::~ScreenReaderAttached() {
    // Sets false instead of restoring the earlier state, so lifetimes must not overlap.
    if (QPlatformAccessibility* platform = platformAccessibility()) platform->setActive(false);
}

}  // namespace pole::test
