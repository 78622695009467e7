#pragma once

#include <QApplication>

namespace pole::test {

// The one QApplication of a UI test process, created on first use and kept to the
// end of the process.
inline QApplication& uiApplication() {
    static int argc = 1;
    static char name[] = "orlantic-ui-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

}  // namespace pole::test
