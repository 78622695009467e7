#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace pole {

// The Qt application of the interactive program. An exception that escapes an
// event handler is handed to the unhandled-exception handler instead of ending
// the process; the event then counts as not handled.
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
