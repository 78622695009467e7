#pragma once

#include "App/App.h"
#include "App/AppScreens.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "support/ScreenFixture.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QThread>

#include <cstdlib>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pole::test {

// The process's one Qt application, of the program's own kind so that exceptions
// escaping event handlers take the program's road.
inline Application& appApplication() {
    ensureApplication([](int& argc, char** argv) { return std::make_unique<Application>(argc, argv); });
    return *static_cast<Application*>(QCoreApplication::instance());
}

// Lets the event loop run until the integrity check that the launch started
// on the thread pool has answered (at most about five seconds).
inline void waitForIntegrityCheck(const App& app) {
    waitUntil([&app] { return app.pages->home.integrityText != "Unavailable"; });
}

// A data folder of its own, with the log written into it.
class AppFixture {
public:
    AppFixture() {
        appApplication();
        setDataDirectoryOverride(data.path());
        configureLogging(data.path(), "Orlantic");
    }
    ~AppFixture() {
        app.reset();
        setDataDirectoryOverride({});
    }

    App& launch() {
        app.reset();
        app = std::make_unique<App>();
        app->onLaunched();
        return *app;
    }

    // The entries of the log file, without their headers.
    std::vector<std::string> logEntries() const { return test::logEntries(data.path()); }

    // Saves a picture of the window into the data folder, and into
    // $ORLANTIC_SCREENSHOT_DIR when that is set, for people to look at.
    bool screenshot(const std::string& name) const {
        QCoreApplication::processEvents();
        const QPixmap picture = app->window->grab();
        bool saved = !picture.isNull() && picture.save(QString::fromStdString((data.path() / name).string()));
        if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR")) {
            picture.save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
        }
        return saved;
    }

    TempDir data;
    std::unique_ptr<App> app;
};

}  // namespace pole::test
