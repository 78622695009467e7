// Kills a process that keeps saving records, settings, drawings, backups,
// restores and configuration commits (records_crash_harness) with SIGKILL at
// random moments, many times over the same data folder, and after each kill
// checks what a later start relies on (DataFolderCheck.h), and that nothing
// else stands in the data folder but data and temporary files no reader
// opens - which the next start removes.
#include "Configuration/DeviceSettings.h"
#include "Platform/AppFolders.h"
#include "Records/DataFolderStart.h"
#include "Records/Database.h"

#include "DataFolderCheck.h"
#include "KillHarness.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace pole {
namespace {

// The temporary files in the data folder; anything else that is no data fails.
std::vector<std::string> leftovers(const fs::path& data) {
    std::vector<std::string> problems;
    std::vector<std::string> temporary = test::temporaryFiles(data, problems);
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
    // A restore's folder that no record names is as temporary as a copy.
    for (std::string& folder : test::unnamedRestoreFolders(data)) temporary.push_back(std::move(folder));
    return temporary;
}

TEST(CrashConsistency, KillsAtRandomMomentsLoseNothingReportedAndLeaveNothingToMistakeForData) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    const fs::path assets = dir / "assets";
    const fs::path set = test::testDataPath("Configuration/fixtures/set");
    fs::create_directories(assets);
    fs::copy(set, assets, fs::copy_options::recursive);
    fs::create_directories(dir / "runtime");
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "runtime").c_str());
    DeviceSettings start;
    start.Inspector = "Inspector start";
    saveSettings(start, data / "settings.xml");
    prepareDataFolders(assets, data);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    test::Reported reported;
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
        const auto lines =
            test::runAndKill({test::harnessProgram("records_crash_harness"), data.string(), assets.string(),
                              set.string(), std::to_string(100000 * (kills + 1)), std::to_string(random())},
                             delay, !early);
        ++kills;
        for (const std::string& line : lines) reported.apply(line);
        SCOPED_TRACE("after kill " + std::to_string(kills) + ", last report: " + (lines.empty() ? "-" : lines.back()));
        for (const std::string& problem : test::dataFolderProblems(data, reported)) ADD_FAILURE() << problem;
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
    {
        Database database(data / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);
        removeUnreferencedRestoreFolders(data,
                                         [&](const std::string& folder) { return database.namesMediaIn(folder); });
    }
    EXPECT_EQ(leftovers(data), std::vector<std::string>{}) << "after the last start";
    prepareDataFolders({}, {});

    EXPECT_FALSE(reported.photos.empty()) << "no save was reported before a kill";
    std::printf("%d kills, %d operations reported, %zu records, at most %zu temporary files left\n", kills,
                reported.operations, reported.photos.size(), mostLeftovers);
}

}  // namespace
}  // namespace pole
