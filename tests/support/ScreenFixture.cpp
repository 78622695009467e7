#include "support/ScreenFixture.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/BrandCatalogs.h"
#include "Configuration/DeviceSettings.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace pole::test {

namespace {

QWidget& prepared(QWidget& window) {
    window.resize(390, 844);
    window.show();
    return window;
}

}  // namespace

ScreenFixture::ScreenFixture(const std::string& inspector) {
    ensureApplication();
    setDataDirectoryOverride(data.path());
    configureLogging(data.path(), "Orlantic");
    // As the launch does: the folders are cached, and configuration files
    // follow the active configuration set from there.
    prepareDataFolders();
    prepared(window);

    DeviceSettings settings = loadSettings(settingsFile(), nullptr);
    settings.Mode = "Handheld";
    if (!inspector.empty()) {
        settings.Inspector = inspector;
        saveSettings(settings, settingsFile());
    }
    context.settings = settings;
    context.database = std::make_unique<Database>(databaseFile(), settings.Inspector, settings.TimeZone, true);
    context.database->gpsEnabled = settings.GpsEnabled;
    context.inspection.header.customer = settings.Customer;
    context.inspection.header.inspector = settings.Inspector;
    // As the program finds it with a data folder given: after the active configuration set.
    context.settingsFile = [file = settingsFile()] { return settingsPath(file); };
    context.createFrame(&window, {});

    screens::Navigation& go = context.navigation;
    const auto note = [this](const char* place) { return [this, place] { visited.emplace_back(place); }; };
    go.home = [this](std::optional<std::int64_t> id) {
        visited.push_back(id ? "home " + std::to_string(*id) : std::string("home"));
    };
    go.header = note("header");
    go.pole = note("pole");
    go.documentation = note("documentation");
    go.images = note("images");
    go.extensionFields = note("extensionFields");
    go.settings = note("settings");
    go.files = note("files");
    go.gpsScreen = note("gpsScreen");
    go.calculator = note("calculator");
    go.construction = note("construction");
    go.restartWeather = note("restartWeather");
}

ScreenFixture::~ScreenFixture() {
    closeDialogs();
    prepareDataFolders({}, {});
    setDataDirectoryOverride({});
}

void ScreenFixture::importBrands() {
    const std::filesystem::path assets = assetsDirectory();
    context.database->importBrands({loadBrandCatalog(assets / "SpeciesBrands.xml", "species"),
                                    loadBrandCatalog(assets / "TreatBrands.xml", "preservative")});
}

void ScreenFixture::makeCurrent(std::int64_t id) {
    context.inspection = context.database->loadInspection(id);
}

std::string ScreenFixture::status() const {
    return context.frame->statusText->text().toStdString();
}

bool ScreenFixture::screenshot(const std::string& name) {
    window.show();
    QCoreApplication::processEvents();
    const QPixmap picture = window.grab();
    const bool saved = !picture.isNull() && picture.save(QString::fromStdString((data.path() / name).string()));
    if (const char* folder = std::getenv("ORLANTIC_SCREENSHOT_DIR")) {
        picture.save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
    }
    return saved;
}

std::vector<std::string> logEntries(const std::filesystem::path& dataFolder) {
    std::vector<std::string> entries;
    const auto file = dataFolder / "logs" / "Orlantic-startup.log";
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

int countEntries(const std::vector<std::string>& entries, const std::string& prefix) {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                          [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}

long long queryNumber(const std::filesystem::path& file, const char* sql) {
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

void executeSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace pole::test
