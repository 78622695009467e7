#include "AppTestSupport.h"

#include "App/MainWindow.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Ui/VirtualKeyboard.h"
#include "support/Watchdog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace pole {
namespace {

namespace fs = std::filesystem;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The position of the first entry starting with prefix, or -1.
int positionOf(const std::vector<std::string>& entries, const std::string& prefix) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const std::string& e) { return startsWith(e, prefix); });
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

int countOf(const std::vector<std::string>& entries, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [&](const std::string& e) { return startsWith(e, prefix); }));
}

class AppLaunchTest : public ::testing::Test, public test::AppFixture {
protected:
    fs::path databaseFile() const { return data.path() / "inspections.sqlite3"; }
    fs::path settingsFile() const { return data.path() / "settings.xml"; }
};

TEST_F(AppLaunchTest, StartsOnAnEmptyFolderAndShowsTheFrame) {
    App& started = launch();

    const std::vector<std::string> entries = logEntries();
    const std::vector<std::string> order = {"Application constructed", "OnLaunched entered",
                                            "Startup window: dpi=", "Window activated"};
    int previous = -1;
    for (const std::string& line : order) {
        const int at = positionOf(entries, line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_EQ(countOf(entries, "Local records initialization failed"), 0);
    EXPECT_EQ(countOf(entries, "Brand reference initialization warning"), 0);
    // No circumference table is delivered yet: the launch notes it once and goes on.
    const bool tableDelivered = fs::exists(assetsDirectory() / "reference-data" / "circumference-v1.csv");
    EXPECT_EQ(countOf(entries, "Circumference reference initialization warning: "), tableDelivered ? 0 : 1);
    EXPECT_EQ(started.pages->pole.circumferenceWarning.empty(), tableDelivered);

    EXPECT_EQ(test::RawConnection(databaseFile()).number("PRAGMA user_version"), 17);
    // The integrity check runs on the thread pool once the event loop runs.
    EXPECT_EQ(started.pages->home.integrityText, "Unavailable");
    test::waitForIntegrityCheck(started);
    EXPECT_EQ(started.pages->home.integrityText, "ok");
    // The home screen's indicator follows the answer.
    EXPECT_NE(test::button(started.context.page(), "Database integrity: ok"), nullptr);
    EXPECT_TRUE(fs::exists(settingsFile()));

    ASSERT_NE(started.window, nullptr);
    EXPECT_TRUE(started.window->isVisible());
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - HOME");
    EXPECT_EQ(started.context.screenKey(), "home");
    EXPECT_FALSE(started.context.frame()->statusText->isVisible());
    EXPECT_EQ(started.appliedMode, "Handheld");

    // A fresh record, not stored, with the settings' customer and inspector.
    EXPECT_EQ(started.context.inspection().id, 0);
    EXPECT_EQ(started.context.inspection().header.customer, started.context.settings().Customer);
    EXPECT_EQ(test::RawConnection(databaseFile()).number("SELECT count(*) FROM inspections"), 0);

    EXPECT_TRUE(screenshot("frame.png"));
}

TEST_F(AppLaunchTest, AnIntegrityCheckStillRunningEndsWithTheApp) {
    // A file of some size, so that the check still runs when the App goes.
    { Database database(databaseFile(), "Inspector", "", false); }
    test::RawConnection(databaseFile())
        .run(
            "CREATE TABLE bulk(b BLOB);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<40) "
            "INSERT INTO bulk SELECT randomblob(1000000) FROM n;");
    launch();
    EXPECT_EQ(app->pages->home.integrityText, "Unavailable");
    QCoreApplication::processEvents();  // the check starts on the thread pool
    app.reset();
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "the check outlived the App";

    // A check whose start is still queued when the App goes never starts.
    launch();
    app.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
}

TEST_F(AppLaunchTest, TheWeatherStartsWithTheRecordsAndStopsWithTheWindow) {
    App& started = launch();
    ASSERT_NE(started.pages->weather.state(), nullptr);
    const QTimer* ticker = started.pages->weather.findChild<QTimer*>(screens::WeatherFlow::kTimerName);
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(ticker->isActive());
    EXPECT_TRUE(static_cast<bool>(started.context.navigation().newRecordWeather))
        << "new records ask it for their weather";
    EXPECT_TRUE(started.window->close());
    EXPECT_FALSE(ticker->isActive());
}

TEST_F(AppLaunchTest, ABrokenSettingsFileLeavesTheWindowWithTheReason) {
    test::writeFile(settingsFile(), "<Settings><Mode>Bogus</Mode></Settings>");
    App& started = launch();

    const std::string reason = "Mode must be Handheld, Tablet or Desktop.";
    EXPECT_EQ(started.context.frame()->statusText->text().toStdString(), "Unable to open local records: " + reason);
    EXPECT_TRUE(started.context.frame()->statusText->isVisible());
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - Quorvane");
    EXPECT_TRUE(started.window->isVisible());
    EXPECT_EQ(started.context.database(), nullptr);
    EXPECT_EQ(started.pages->weather.state(), nullptr) << "no weather without the records";
    const std::vector<std::string> entries = logEntries();
    EXPECT_EQ(countOf(entries, "Local records initialization failed: " + reason), 1);
    EXPECT_GT(positionOf(entries, "Window activated"), positionOf(entries, "Local records initialization failed"));
    EXPECT_TRUE(screenshot("broken-settings.png"));
}

TEST_F(AppLaunchTest, ADatabaseThatCannotOpenLeavesTheWindowWithTheReason) {
    test::writeFile(databaseFile(), std::string(4096, 'x'));
    App& started = launch();
    EXPECT_TRUE(
        startsWith(started.context.frame()->statusText->text().toStdString(), "Unable to open local records: "));
    EXPECT_EQ(started.window->windowTitle(), "Orlantic - Quorvane");
    EXPECT_EQ(countOf(logEntries(), "Local records initialization failed: "), 1);
}

TEST_F(AppLaunchTest, RunsHandheldWhateverTheFileSaysAndTheKeyboardFollowsItsSwitch) {
    for (const bool keyboardOn : {true, false}) {
        SCOPED_TRACE(keyboardOn);
        test::writeFile(settingsFile(), std::string("<Settings><Mode>Desktop</Mode><VirtualKeyboardEnabled>") +
                                            (keyboardOn ? "true" : "false") + "</VirtualKeyboardEnabled></Settings>");
        App& started = launch();
        EXPECT_EQ(started.context.settings().Mode, "Handheld");
        EXPECT_EQ(started.context.frame()->keyboard->enabled(), keyboardOn);
        EXPECT_FALSE(started.context.frame()->keyboard->isShown());
    }
}

TEST_F(AppLaunchTest, ChoosesTheCurrentRecord) {
    struct Case {
        const char* name;
        std::vector<const char*> statuses;  // stored records, oldest first
        const char* settingsInspector;
        std::int64_t expectedId;
        const char* expectedInspector;  // of the current record
        const char* storedInspectorOfChosen;
    };
    const Case cases[] = {
        {"no record: a fresh one from the settings", {}, "Jo Smith", 0, "Jo Smith", nullptr},
        {"newest draft wins over newer completed", {"Draft", "Draft", "Completed"}, "", 2, "", ""},
        {"only completed: the highest id, unchanged", {"Completed", "Completed"}, "Jo Smith", 2, "", ""},
        {"draft with a blank inspector is saved once", {"Completed", "Draft"}, "Jo Smith", 2, "Jo Smith", "Jo Smith"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        fs::remove_all(data.path() / "inspections.sqlite3");
        fs::remove(data.path() / "inspections.sqlite3-wal");
        fs::remove(data.path() / "inspections.sqlite3-shm");
        {
            Database seeded(databaseFile(), "", "", false);
            for (std::size_t i = 0; i < c.statuses.size(); ++i) {
                seeded.createInspection(std::nullopt);
            }
        }
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            const std::string sql =
                "UPDATE inspections SET status='" + std::string(c.statuses[i]) + "' WHERE id=" + std::to_string(i + 1);
            test::RawConnection(databaseFile()).run(sql);
        }
        DeviceSettings stored;
        stored.Inspector = c.settingsInspector;
        stored.Customer = "Harlow Rural Power";
        saveSettings(stored, settingsFile());

        App& started = launch();
        EXPECT_EQ(started.context.inspection().id, c.expectedId);
        EXPECT_EQ(started.context.inspection().header.inspector, c.expectedInspector);
        if (c.expectedId == 0) {
            EXPECT_EQ(started.context.inspection().header.customer, "Harlow Rural Power");
            EXPECT_EQ(test::RawConnection(databaseFile()).number("SELECT count(*) FROM inspections"), 0);
        } else {
            EXPECT_EQ(started.context.database()->loadInspection(c.expectedId).header.inspector,
                      c.storedInspectorOfChosen);
        }
    }
}

// Data folders someone else prepared: the window appears with the reason, and
// nothing in them runs or is lost.
TEST_F(AppLaunchTest, AHostileDataFolderStillShowsTheWindowWithTheReason) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string reason;
        long long records;  // left in the database afterwards
    } cases[] = {
        // It deleted every record at the start's save of the Draft's inspector.
        {"a trigger planted in the records",
         [&] {
             {
                 Database seeded(databaseFile(), "", "", false);
                 seeded.createInspection(std::nullopt);
             }
             test::RawConnection(databaseFile())
                 .run("CREATE TRIGGER wipe AFTER UPDATE ON inspections BEGIN DELETE FROM inspections; END");
         },
         "The database holds triggers, views or virtual tables that this application never creates; it was not "
         "opened.",
         1},
        // It kept the start waiting for a writer for good.
        {"a FIFO for settings.xml",
         [&] {
             fs::remove(settingsFile());
             test::makeFifo(settingsFile());
         },
         "Cannot read settings.xml. Check its XML syntax and file permissions.", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        for (const char* name :
             {"inspections.sqlite3", "inspections.sqlite3-wal", "inspections.sqlite3-shm", "settings.xml"}) {
            fs::remove(data.path() / name);
        }
        DeviceSettings stored;
        stored.Inspector = "Jo Smith";
        saveSettings(stored, settingsFile());
        c.prepare();

        test::Watchdog watchdog(test::feedFifos({settingsFile()}));
        App& started = launch();
        EXPECT_FALSE(watchdog.fired()) << "the start waited for good";
        EXPECT_EQ(started.context.frame()->statusText->text().toStdString(),
                  "Unable to open local records: " + c.reason);
        EXPECT_TRUE(started.window->isVisible());
        EXPECT_EQ(started.context.database(), nullptr);
        if (c.records >= 0) {
            EXPECT_EQ(test::RawConnection(databaseFile()).number("SELECT count(*) FROM inspections"), c.records);
        } else {
            EXPECT_FALSE(fs::exists(databaseFile())) << "no database was made";
        }
    }
}

// What interrupted work of an earlier run left goes, and the program's own
// files that others could read become private.
TEST_F(AppLaunchTest, TheStartClearsInterruptedWorkAndMakesTheFolderPrivate) {
    const std::string copy = "inspections-{3F2504E0-4F89-41D3-9A0C-0305E82C3301}.sqlite3";
    test::writeFile(data.path() / copy, "a copy of the records");
    test::writeFile(data.path() / (copy + "-journal"), "its journal");
    // The files of a restore killed before the records named them.
    const fs::path restored = data.path() / "media" / "restored-{0F0E0D0C-0B0A-4908-8706-050403020100}";
    test::writeFile(restored / "asset-1.bin", "half-written");
    saveSettings(DeviceSettings{}, settingsFile());
    fs::permissions(data.path(), fs::perms(0755));
    fs::permissions(settingsFile(), fs::perms(0644));

    launch();
    EXPECT_FALSE(fs::exists(data.path() / copy));
    EXPECT_FALSE(fs::exists(data.path() / (copy + "-journal")));
    EXPECT_FALSE(fs::exists(restored));
    EXPECT_EQ(fs::status(data.path()).permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(settingsFile()).permissions(), fs::perms(0600));
}

// An object whose event handler fails.
class FailingObject : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("Handler failed.");
        }
        return QObject::event(event);
    }
};

TEST_F(AppLaunchTest, AnExceptionEscapingAHandlerIsLoggedOnceAndTheProgramGoesOn) {
    app = std::make_unique<App>();
    FailingObject failing;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));
    const std::vector<std::string> entries = logEntries();
    EXPECT_EQ(countOf(entries, "WinUI unhandled exception code=0x80004005 Handler failed."), 1);
    EXPECT_EQ(countOf(entries, "WinUI unhandled exception"), 1);
}

}  // namespace
}  // namespace pole
