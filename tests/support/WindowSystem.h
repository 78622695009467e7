#pragma once

class QWidget;

namespace pole::test {

// The window manager's close (its close button; WM_DELETE_WINDOW under X11),
// delivered as the platform delivers it rather than by a call on the widget:
// Qt's own rules then apply, as for a user, among them that it drops the
// request for a window that a modal window blocks. Returns once Qt has dealt
// with it.
void closeFromTheWindowManager(QWidget* window);

// While it lives, the platform's accessibility is on, as when a screen reader
// is attached: only then do widgets report their changes to accessibility.
class ScreenReaderAttached {
public:
    ScreenReaderAttached();
    ~ScreenReaderAttached();
    ScreenReaderAttached(const ScreenReaderAttached&) = delete;
    ScreenReaderAttached& operator=(const ScreenReaderAttached&) = delete;
};

}  // namespace pole::test
