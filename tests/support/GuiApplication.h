#pragma once

#include <QGuiApplication>

namespace pole::test {

// The one QGuiApplication of a test process that draws text without widgets,
// created on first use and kept to the end of the process.
inline QGuiApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "orlantic-tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return *application;
}

}  // namespace pole::test
