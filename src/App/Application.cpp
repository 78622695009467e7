/*
 * Catches what escapes an event's delivery and passes it to one process-wide callback.
 */
#include "App/Application.h"

#include <utility>

namespace pole {
namespace {

// A local static is built on first use, so the slot is ready even for a call made during static
// initialization.
std::function<void(std::exception_ptr)>& handler() {
    static std::function<void(std::exception_ptr)> installed;
    return installed;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return false;
    }
}

void setUnhandledExceptionHandler(std::function<void(std::exception_ptr)> installed) {
    handler() = std::move(installed);
}

void reportUnhandledException(std::exception_ptr error) {
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    if (handler()) {
        handler()(std::move(error));
    }
}

}  // namespace pole
