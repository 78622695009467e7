#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace pole {

// The Qt application of the interactive program. Qt does not carry exceptions
// through its event loop, so no handler lets one escape: handlers start their
// work through ScreenContext::start, which logs and reports what escapes it.
// Should one escape all the same, it is handed to the unhandled-exception
// handler, which only logs it, instead of ending the process; the event then
// counts as not handled.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the handler that Application::notify calls (the App installs its
// own); an empty one lets such exceptions be dropped silently.
void setUnhandledExceptionHandler(std::function<void(std::exception_ptr)> handler);

// Reports an exception as the unhandled-exception handler would (tests and
// Application::notify use it).
void reportUnhandledException(std::exception_ptr error);

}  // namespace pole
