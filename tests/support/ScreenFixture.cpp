#include "support/ScreenFixture.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/BrandCatalogs.h"
#include "Configuration/DeviceSettings.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Ui/VirtualKeyboard.h"
#include "support/PassingRecord.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <system_error>

namespace pole::test {

namespace {

namespace fs = std::filesystem;

// Where this build of the test program keeps a database as the records code
// creates it. The name follows the program's file, so that a rebuilt program
// (whose records code may have changed) makes its own.
const std::string& templatePrefix() {
    static const std::string prefix = "orlantic-fresh-database-" + std::to_string(::getuid()) + "-";
    return prefix;
}

fs::path freshDatabaseTemplate() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const auto size = fs::file_size(program, error);
    const auto time = fs::last_write_time(program, error).time_since_epoch().count();
    const std::size_t key =
        std::hash<std::string>{}(program.string() + '|' + std::to_string(size) + '|' + std::to_string(time));
    return fs::temp_directory_path() / (templatePrefix() + std::to_string(key) + ".sqlite3");
}

// Templates of earlier builds go once they are a day old.
void removeOldTemplates(const fs::path& kept) {
    std::error_code error;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const fs::directory_entry& entry : fs::directory_iterator(kept.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path() == kept || name.rfind(templatePrefix(), 0) != 0) continue;
        if (entry.last_write_time(error) < limit) fs::remove(entry.path(), error);
    }
}

// Puts a fresh database at file, copied from this build's template: the
// migrations from the first version then run once, for the first test, rather
// than for every test. Without a template (or a copy) the records code creates
// the file itself when it opens it.
void copyFreshDatabase(const fs::path& file) {
    const fs::path seed = freshDatabaseTemplate();
    std::error_code error;
    if (!fs::exists(seed, error)) {
        const fs::path made = seed.string() + "." + std::to_string(::getpid());
        { Database created(made, "", "", false); }
        // Tests running side by side may each make one; the last rename wins
        // and every one is alike.
        fs::rename(made, seed, error);
        fs::remove(made, error);
        removeOldTemplates(seed);
    }
    fs::copy_file(seed, file, error);
}

}  // namespace

ScreenFixture::ScreenFixture(const std::string& inspector) {
    ensureApplication();
    setDataDirectoryOverride(data.path());
    configureLogging(data.path(), "Orlantic");
    // As the launch does: the folders are cached, and configuration files
    // follow the active configuration set from there.
    prepareDataFolders();
    window.resize(390, 844);

    DeviceSettings settings = loadSettings(settingsFile(), nullptr);
    settings.Mode = "Handheld";
    if (!inspector.empty()) {
        settings.Inspector = inspector;
        saveSettings(settings, settingsFile());
    }
    context.settings() = settings;
    copyFreshDatabase(databaseFile());
    context.setDatabase(std::make_unique<Database>(databaseFile(), settings.Inspector, settings.TimeZone, true));
    context.database()->gpsEnabled = settings.GpsEnabled;
    context.inspection().header.customer = settings.Customer;
    context.inspection().header.inspector = settings.Inspector;
    // As the program finds it with a data folder given: after the active configuration set.
    settingsLocation = [file = settingsFile()] { return settingsPath(file); };
    context.createFrame(&window);
    screens::showSyncOnRibbon(context, sync);
    // The on-screen keyboard follows its switch, as the launch sets it.
    context.frame()->keyboard->setEnabled(settings.VirtualKeyboardEnabled);
    // Shown as the launch shows the window: after its content, which the
    // window's layout then places.
    window.show();

    screens::Navigation& go = context.navigation();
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
    go.timesheet = note("timesheet");
    go.gpsScreen = note("gpsScreen");
    go.calculator = note("calculator");
    go.construction = note("construction");
    go.restartWeather = note("restartWeather");
    // The weather goes nowhere: a test that wants it builds the weather service.
    go.invalidateWeather = [] {};
    go.refreshWeather = [] {};
    go.applyHandheldWeather = [] {};
    go.rememberWeatherPlace = [](double, double, const std::string&) {};
}

ScreenFixture::~ScreenFixture() {
    closeDialogs();
    prepareDataFolders({}, {});
    setDataDirectoryOverride({});
}

void ScreenFixture::importBrands() {
    const std::filesystem::path assets = assetsDirectory();
    context.database()->importBrands({loadBrandCatalog(assets / "SpeciesBrands.xml", "species"),
                                      loadBrandCatalog(assets / "TreatBrands.xml", "preservative")});
}

void ScreenFixture::makeCurrent(std::int64_t id) { context.inspection() = context.database()->loadInspection(id); }

void ScreenFixture::seedRecords() {
    raw().run(R"(
        INSERT INTO inspections(id, uuid, created_local, status, customer, inspector, weather, job_number,
                                map_number, pole_number)
        VALUES
        (3, '{00000000-0000-0000-0000-000000000003}', '2024-05-01 09:00:00', 'Completed', 'North Ridge Power',
         'Dana Reyes', 'Rain', 'J-1', 'M-3', 'P-3'),
        (7, '{00000000-0000-0000-0000-000000000007}', '2024-05-01 10:00:00', 'Completed', 'North Ridge Power',
         'Dana Reyes', 'Rain', 'J-1', 'M-7', ''),
        (12, '{00000000-0000-0000-0000-000000000012}', '2024-05-02 08:30:00', 'Draft', 'North Ridge Power',
         'Dana Reyes', 'Rain', 'J-1', 'M-12', 'P-12'))");
    makeCurrent(12);
}

void ScreenFixture::makePassingCurrentRecord() {
    Inspection record = passingRecord(context.database()->createInspection(std::nullopt));
    record.header.customer = context.settings().Customer;
    for (const auto& [key, text] :
         {std::pair{"effective", "38"}, std::pair{"decay_this", "1"}, std::pair{"decay_last", "1"}}) {
        record.fields[key] = text;
    }
    context.inspection() = std::move(record);
    EXPECT_TRUE(context.saveInspection());
}

void ScreenFixture::useCustomFieldLayout(const std::string& layout) {
    const fs::path configuration = data.path() / "configuration";
    fs::create_directories(configuration / "test-set");
    writeFile(configuration / "active.txt", "test-set\n");
    writeFile(configuration / "test-set" / "extension-fields.tsv", layout);
}

std::string ScreenFixture::status() const { return context.frame()->statusText->text().toStdString(); }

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
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
}

}  // namespace pole::test
