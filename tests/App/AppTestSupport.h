#pragma once

#include "App/App.h"
#include "App/MainWindow.h"
#include "App/Application.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QThread>
#include <sqlite3.h>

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
    static int argc = 1;
    static char name[] = "orlantic-app-tests";
    static char* argv[] = {name, nullptr};
    static Application* application = new Application(argc, argv);
    return *application;
}

// Lets the event loop run until the integrity check that the launch started
// on the thread pool has answered (at most about five seconds).
inline void waitForIntegrityCheck(const App& app) {
    for (int wait = 0; wait < 1000 && app.integrityText == "Unavailable"; ++wait) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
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
    std::vector<std::string> logEntries() const {
        std::vector<std::string> entries;
        const auto file = data.path() / "logs" / "Orlantic-startup.log";
        if (!std::filesystem::exists(file)) {
            return entries;
        }
        std::istringstream lines(readFile(file));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const auto end = line.find("] ");
            entries.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return entries;
    }

    // Saves a picture of the window into the data folder, and into
    // $ORLANTIC_SCREENSHOT_DIR when that is set, for people to look at.
    bool screenshot(const std::string& name) const {
        QCoreApplication::processEvents();
        const QPixmap picture = app->window->grab();
        bool saved = !picture.isNull() &&
                     picture.save(QString::fromStdString((data.path() / name).string()));
        if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR")) {
            picture.save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
        }
        return saved;
    }

    TempDir data;
    std::unique_ptr<App> app;
};

// One integer from a query on a database file.
inline long long queryNumber(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

inline void executeSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace pole::test
