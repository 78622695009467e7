/*
 * Holds the main window to its proportion and ends the application when it closes. A resize only
 * schedules a correction, which runs once control is back in the event loop; pending_ merges
 * several resizes into one correction and applying_ keeps a correction from answering its own
 * resize.
 */
#include "App/MainWindow.h"

#include "Ui/Accessibility.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace pole {

MainWindow::MainWindow() {
    // Closing only hides the window; deleting it is left to its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Announced as a window with its title, as screen readers expect of one.
    ui::setAccessibleRole(this, QAccessible::Window);
}

ui::FrameSize MainWindow::frameSize() const {
    const QRect outer = frameGeometry();
    const QRect client = geometry();
    return {outer.width() - client.width(), outer.height() - client.height()};
}

ui::Rect MainWindow::workArea() const {
    const QScreen* current = screen();
    const QRect area = current != nullptr ? current->availableGeometry() : QRect();
    // The edges are left plus width because QRect::right() is one less: a width of 1920 from 0
    // ends at 1920 here, but right() gives 1919.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (mayClose_ && !mayClose_()) {
        event->ignore();
        return;
    }
    event->accept();
    if (closed_) closed_();
    // The application ends with its window.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (applying_ || pending_ || !proportional) {
        return;
    }
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        reapplyWindowAspect();
    });
}

void MainWindow::reapplyWindowAspect() {
    if (applying_ || !proportional || !isVisible()) {
        return;
    }
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        return;
    }
    const QRect outer = frameGeometry();
    const ui::Rect current{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
    const ui::FrameSize frame = frameSize();
    const ui::Rect wanted = ui::constrainWindowSizing(current, ui::SizingEdge::Right, frame, workArea());
    if (wanted.width() == current.width() && wanted.height() == current.height()) {
        return;
    }
    applying_ = true;
    // resize() takes the client size, so the frame is taken off: 400 wanted with 10 of frame gives
    // 390.
    resize(wanted.width() - frame.width, wanted.height() - frame.height);
    applying_ = false;
}

}  // namespace pole
