#include "support/Wait.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

namespace pole::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    return QTest::qWaitFor(condition, static_cast<int>(patience.count()));
}

bool settle(std::chrono::milliseconds patience) {
    const bool idle = QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; },
                                      static_cast<int>(patience.count()));
    // A finished job has posted its result before its thread went idle: the
    // result is delivered now and the task that waited for it resumes here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return idle;
}

}  // namespace pole::test
