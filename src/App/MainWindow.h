#pragma once

#include "Ui/WindowGeometry.h"

#include <QWidget>

#include <functional>

namespace pole {

// The one main window. Whenever the user leaves it restored at a new size, it
// puts its client area back to 390:844 inside the screen's work area (the
// window system does not let a program shape a rectangle while it is dragged).
class MainWindow : public QWidget {
    Q_OBJECT

public:
    MainWindow();

    // Asked before the window closes; false keeps it open.
    void setCloseRule(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }
    // Called once the window has closed.
    void setClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }

    // Frame size and work area in this window's own (device-independent) pixels.
    ui::FrameSize frameSize() const;
    ui::Rect workArea() const;

    // Restores the proportion after a resize; nothing while maximised or
    // minimised, or while the window is resizing itself.
    void reapplyWindowAspect();

    bool proportional = true;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<bool()> mayClose_;
    std::function<void()> closed_;
    bool applying_ = false;
    bool pending_ = false;
};

}  // namespace pole
