// Kills a process that keeps saving records, settings, backups, restores and
// configuration commits (records_crash_harness) with SIGKILL at random
// moments, many times over the same data folder, and after each kill checks
// what a later start relies on: the database opens and passes its integrity
// check, every save the process reported is there with its photographs,
// settings.xml and the configuration pointer are whole (the old or the new),
// a backup at its name is a whole backup, and nothing else stands in the data
// folder but data and temporary files no reader opens - which the next start
// removes.
#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/DeviceSettings.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Platform/AppFolders.h"
#include "Records/Backup.h"
#include "Records/DataFolderStart.h"
#include "Records/Database.h"

#include "SqliteTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {
namespace {

const std::string kGuid = R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})";

// What the harness reported done, over all its runs.
struct Reported {
    std::map<std::string, std::string> photos;  // pole number -> photograph bytes
    std::string inspector = "Inspector start";
    // Saves begun since the last one reported: any of them may have landed.
    std::set<std::string> inspectorsInFlight;
    std::string activeSet;  // "" until a commit was reported
    bool commitInFlight = false;
    int operations = 0;

    void apply(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        ++operations;
        if (word == "start") {
            --operations;
        } else if (word == "save") {
            std::string pole;
            in >> pole;
            photos[pole] = std::string("\xFF\xD8\xFFphoto") + pole;
        } else if (word == "settings-begin") {
            inspectorsInFlight.insert(line.substr(word.size() + 1));
        } else if (word == "settings") {
            inspector = line.substr(word.size() + 1);
            inspectorsInFlight.clear();
        } else if (word == "config-begin") {
            commitInFlight = true;
        } else if (word == "config") {
            in >> activeSet;
            commitInFlight = false;
        }
    }
};

// The harness is built beside the test, in the build's one output folder.
std::string crashHarness() {
    const char* bin = std::getenv("ORLANTIC_BIN_DIR");
    if (bin == nullptr) throw std::runtime_error("ORLANTIC_BIN_DIR is not set");
    return (fs::path(bin) / "records_crash_harness").string();
}

// Starts the harness with its stdout on a pipe, lets it run for the delay
// (from its start, or from its first report), kills it and returns every
// line it wrote: whatever reached the pipe was written after its operation
// returned, so it counts as reported even when read after the kill.
std::vector<std::string> runAndKill(const std::vector<std::string>& arguments, std::chrono::milliseconds delay,
                                    bool fromFirstReport) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + (fromFirstReport ? std::chrono::seconds(20) : delay);
    bool killed = false;
    char buffer[4096];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!killed && now >= deadline) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        pollfd poller{fds[0], POLLIN, 0};
        const int wait =
            killed
                ? 1000
                : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        if (::poll(&poller, 1, wait) <= 0) continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // every writer is gone
        if (fromFirstReport && output.empty()) deadline = std::chrono::steady_clock::now() + delay;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the harness stopped by itself";

    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (in.eof() && !output.ends_with('\n')) break;  // a report cut short is no report
        lines.push_back(line);
    }
    return lines;
}

// Every entry of the data folder must be data or a temporary file of a shape
// that no reader opens; returns those temporary files.
std::vector<std::string> leftovers(const fs::path& data) {
    static const std::regex kData(
        "inspections\\.sqlite3(-wal|-shm)?|settings\\.xml|sync\\.ini|media|media/P[0-9]+\\.jpg|"
        "media/restored-" +
        kGuid +
        "(/(asset|diagram)-[0-9]+\\.bin)?|backups|backups/records\\.veskbackup|"
        "configuration|configuration/(active|previous)\\.txt|configuration/config-" +
        kGuid + "(/[A-Za-z-]+\\.(xml|ini|tsv|txt|png|jpg))?");
    static const std::regex kTemporary("inspections-" + kGuid +
                                       "\\.sqlite3(-journal|-wal|-shm)?|settings\\.xml\\.tmp|"
                                       "backups/records-" +
                                       kGuid + "\\.veskbackup(-journal|-wal|-shm)?|configuration/stage-" + kGuid +
                                       "(/.*)?|"
                                       "configuration/(active|previous)-" +
                                       kGuid + "\\.txt|configuration/config-" + kGuid + "/settings\\.xml\\.tmp");
    std::vector<std::string> temporary;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string name = entry.path().lexically_relative(data).string();
        if (std::regex_match(name, kData)) continue;
        if (std::regex_match(name, kTemporary)) {
            temporary.push_back(name);
            continue;
        }
        ADD_FAILURE() << "unexpected entry in the data folder: " << name;
    }
    return temporary;
}

void checkAfterKill(const fs::path& data, const Reported& reported) {
    const fs::path databaseFile = data / "inspections.sqlite3";
    if (!fs::exists(databaseFile)) {
        EXPECT_TRUE(reported.photos.empty()) << "the database is gone";
    } else {
        // The program's own open first: it recovers the write-ahead log.
        { Database opened(databaseFile, "Ann Lee", "Eastern Standard Time", false); }
        const test::RawConnection connection(databaseFile);
        EXPECT_EQ(connection.query("PRAGMA integrity_check"), "ok");
        std::map<std::string, std::pair<std::string, std::string>> rows;  // pole -> stored photo, photo2 path
        {
            std::istringstream in(connection.query(
                "SELECT pole_number,lower(hex(image_1_data)),photo2 FROM inspections WHERE pole_number<>''"));
            for (std::string line; std::getline(in, line);) {
                const auto first = line.find('|');
                const auto second = line.find('|', first + 1);
                rows[line.substr(0, first)] = {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
            }
        }
        for (const auto& [pole, bytes] : reported.photos) {
            const auto row = rows.find(pole);
            ASSERT_NE(row, rows.end()) << "saved record " << pole << " is gone";
            EXPECT_EQ(row->second.first, toLowerHex(bytes)) << pole;
            const auto file = resolveMediaPath(data / "media", row->second.second);
            ASSERT_TRUE(file) << "the photograph file of " << pole << " is gone";
            EXPECT_EQ(test::readFile(*file), bytes) << pole;
        }
    }

    const fs::path settings = settingsPath(data / "settings.xml");
    ASSERT_TRUE(fs::exists(settings)) << settings;
    try {
        const std::string inspector = loadSettings(settings).Inspector;
        EXPECT_TRUE(inspector == reported.inspector || reported.inspectorsInFlight.count(inspector) != 0)
            << inspector << " instead of " << reported.inspector;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "settings.xml: " << error.what();
    }

    const fs::path configuration = data / "configuration";
    if (fs::exists(configuration / "active.txt")) {
        try {
            const fs::path active = activeConfigurationDirectory();
            validateConfigurationDirectory(active);
            EXPECT_TRUE(active.filename() == reported.activeSet || reported.commitInFlight) << active;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "active configuration: " << error.what();
        }
    } else {
        EXPECT_EQ(reported.activeSet, "") << "the active pointer is gone";
    }
    if (fs::exists(configuration / "previous.txt")) {
        const std::string previous = test::readFile(configuration / "previous.txt");
        EXPECT_TRUE(fs::is_directory(configuration / previous)) << "previous.txt names " << previous;
    }

    const fs::path backup = data / "backups" / "records.veskbackup";
    if (fs::exists(backup)) {
        try {
            const ConnectionGuard connection = openBackupFile(backup, true);
            validateBackup(connection.get());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the backup at its name is not whole: " << error.what();
        }
    }
}

TEST(CrashConsistency, KillsAtRandomMomentsLoseNothingReportedAndLeaveNothingToMistakeForData) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    const fs::path assets = dir / "assets";
    const fs::path set = test::testDataPath("Configuration/fixtures/set");
    fs::create_directories(assets);
    fs::copy(set, assets, fs::copy_options::recursive);
    fs::create_directories(dir / "runtime");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> savedRuntime = oldRuntime ? std::optional<std::string>(oldRuntime) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    DeviceSettings start;
    start.Inspector = "Inspector start";
    saveSettings(start, data / "settings.xml");
    prepareDataFolders(assets, data);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Reported reported;
    std::size_t mostLeftovers = 0;
    std::vector<std::string> leftBehind;  // by runs since the last start that got past its clean-up
    int kills = 0;
    // About twelve seconds; on a busy machine at least three kills.
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - began; };
    while (kills < 80 && (elapsed() < std::chrono::seconds(12) || kills < 3) && elapsed() < std::chrono::seconds(25) &&
           !::testing::Test::HasFailure()) {
        // Some kills fall in the start-up (opening, recovering), most among the operations.
        const bool early = random() % 5 == 0;
        const auto delay = std::chrono::milliseconds(early ? random() % 150 : random() % 300);
        const auto lines = runAndKill({crashHarness(), data.string(), assets.string(), set.string(),
                                       std::to_string(100000 * (kills + 1)), std::to_string(random())},
                                      delay, !early);
        ++kills;
        for (const std::string& line : lines) reported.apply(line);
        SCOPED_TRACE("after kill " + std::to_string(kills) + ", last report: " + (lines.empty() ? "-" : lines.back()));
        checkAfterKill(data, reported);
        // A start that got past its clean-up removed every temporary file the
        // runs before it had left.
        if (std::find(lines.begin(), lines.end(), "start") != lines.end()) {
            for (const std::string& name : leftBehind) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(data / name))) << name << " outlived a start";
            }
            leftBehind.clear();
        }
        const std::vector<std::string> left = leftovers(data);
        leftBehind.insert(leftBehind.end(), left.begin(), left.end());
        mostLeftovers = std::max(mostLeftovers, left.size());
    }
    // One more start: nothing temporary remains.
    claimDataFolder(data);
    EXPECT_EQ(leftovers(data), std::vector<std::string>{}) << "after the last start";
    prepareDataFolders({}, {});
    if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");

    EXPECT_FALSE(reported.photos.empty()) << "no save was reported before a kill";
    std::printf("%d kills, %d operations reported, %zu records, at most %zu temporary files left\n", kills,
                reported.operations, reported.photos.size(), mostLeftovers);
}

}  // namespace
}  // namespace pole
