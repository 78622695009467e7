#include "App/Startup.h"
#include "Platform/AppFolders.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pole {
namespace {

namespace fs = std::filesystem;

TEST(StartupArguments, OnlyTheExactDataDirOptionIsHonoured) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {{"orlantic", "--data-dir", "/srv/poles"}, fs::path("/srv/poles")},
        {{"orlantic", "--data-dir", "relative/folder"}, fs::path("relative/folder")},
        {{"orlantic", "--data-dir"}, std::nullopt},
        {{"orlantic", "--data-dir", ""}, std::nullopt},
        {{"orlantic", "--data-dir", "/a", "/b"}, std::nullopt},
        {{"orlantic", "--DATA-DIR", "/srv/poles"}, std::nullopt},
        {{"orlantic", "/srv/poles", "--data-dir"}, std::nullopt},
        {{"orlantic"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataDirArgument(c.arguments), c.expected) << c.arguments.size();
    }
}

TEST(LocateSettingsFile, SeedsTheDataFolderOnceUnlessAFolderWasGiven) {
    test::TempDir root;
    const fs::path assets = root / "assets";
    const fs::path data = root / "data" / "Haldrin" / "Orlantic";
    test::writeFile(assets / "settings.xml", "<Settings/>");

    // A folder given on the command line: its own file, nothing copied.
    EXPECT_EQ(locateSettingsFile(assets, root / "given", true), root / "given" / "settings.xml");
    EXPECT_FALSE(fs::exists(root / "given"));

    EXPECT_EQ(locateSettingsFile(assets, data, false), data / "settings.xml");
    EXPECT_EQ(test::readFile(data / "settings.xml"), "<Settings/>");
    struct stat info {};
    ASSERT_EQ(::stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The user's copy is never replaced by the delivered one.
    test::writeFile(data / "settings.xml", "<Settings><Inspector>Jo</Inspector></Settings>");
    locateSettingsFile(assets, data, false);
    EXPECT_EQ(test::readFile(data / "settings.xml"), "<Settings><Inspector>Jo</Inspector></Settings>");

    // No delivered copy and none in the data folder: the copy's error.
    try {
        locateSettingsFile(root / "empty-assets", root / "other", false);
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("copy_file"), std::string::npos);
    }
}

TEST(LocateSettingsFile, TakesTheActiveConfigurationSet) {
    test::TempDir root;
    const fs::path data = root / "data";
    test::writeFile(data / "configuration" / "active.txt", "field-2024\n");
    fs::create_directories(data / "configuration" / "field-2024");
    prepareDataFolders({}, {});
    prepareDataFolders(root / "assets", data);
    EXPECT_EQ(locateSettingsFile(root / "assets", data, true), data / "configuration" / "field-2024" / "settings.xml");
    prepareDataFolders({}, {});
}

// The real program, started as a user would, without a display.
class ProgramTest : public ::testing::Test {
protected:
    static QString program() {
        const char* bin = std::getenv("ORLANTIC_BIN_DIR");
        return QString::fromStdString((fs::path(bin != nullptr ? bin : ".") / "orlantic").string());
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home / "share").string()));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }

    std::vector<std::string> logEntries(const fs::path& file) const {
        std::vector<std::string> entries;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            const auto end = line.find("] ");
            entries.push_back(end == std::string::npos ? line : line.substr(end + 2, line.size() - end - 3));
        }
        return entries;
    }

    test::TempDir home;
};

TEST_F(ProgramTest, StartsOnAnEmptyDataFolderAndLogsItsStartInOrder) {
    struct Case {
        const char* scale;
        const char* window;  // the start of the placement line
    };
    // The offscreen screen is 800 by 800 physical pixels: the height is capped at
    // the work area, the width keeps the scaled 390.
    for (const Case& c : {Case{"1", "Startup window: dpi=96 pmv2=true client=390x800 "},
                          Case{"1.5", "Startup window: dpi=144 pmv2=true client=585x800 "}}) {
        SCOPED_TRACE(c.scale);
        test::TempDir data;
        QProcess process;
        QProcessEnvironment env = environment();
        env.insert("QT_SCALE_FACTOR", c.scale);
        process.setProcessEnvironment(env);
        process.start(program(), {"--data-dir", QString::fromStdString(data.path().string())});
        ASSERT_TRUE(process.waitForStarted(10000));

        const fs::path log = data / "logs" / "Orlantic-startup.log";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> entries;
        while (std::chrono::steady_clock::now() < deadline) {
            entries = logEntries(log);
            if (!entries.empty() && entries.back() == "Window activated") {
                break;
            }
            ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
            QThread::msleep(100);
        }
        process.kill();
        process.waitForFinished(10000);

        const std::vector<std::string> expected = {"Application entry", "Apartment initialized", "Start callback",
                                                   "Application constructed", "OnLaunched entered"};
        ASSERT_GE(entries.size(), expected.size() + 2);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(entries[i], expected[i]);
        }
        EXPECT_EQ(entries[entries.size() - 2].rfind(c.window, 0), 0u) << entries[entries.size() - 2];
        EXPECT_EQ(entries.back(), "Window activated");

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((data / "inspections.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(statement, 0), 17);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // Nothing went to the default data folder.
    EXPECT_FALSE(fs::exists(home / "share" / "Haldrin"));
}

TEST_F(ProgramTest, TheProbeRouteOpensNoWindowAndWritesNoLog) {
    // A receiver on COM5 and nothing on COM6.
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
    devices.link("ttyS4", receiver.terminal().slavePath());
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray printed;
    };
    const Case cases[] = {
        {{"--gps-scan-probe", "COM5"}, 1, ""},
        {{"--gps-scan-probe", "COM6", "4800"}, 1, ""},
        {{"--gps-scan-probe", "COM5", "4800"}, 0, "4800\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program(), c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_EQ(process.readAllStandardOutput(), c.printed);
    }
    EXPECT_FALSE(fs::exists(home / "share"));
}

}  // namespace
}  // namespace pole
