// Kills a process that keeps saving records, settings, drawings, backups,
// restores and configuration commits (records_crash_harness) with SIGKILL at
// random moments, many times over the same data folder, and after each kill
// checks what a later start relies on (DataFolderCheck.h), and that nothing
// else stands in the data folder but data and temporary files no reader
// opens - which the next start removes.
#include "Configuration/DeviceSettings.h"
#include "Platform/AppFolders.h"
#include "Records/DataFolderStart.h"

#include "DataFolderCheck.h"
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
        const int wait = killed ? 1000
                                : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                                                       .count()) + 1;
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

// The temporary files in the data folder; anything else that is no data fails.
std::vector<std::string> leftovers(const fs::path& data) {
    std::vector<std::string> problems;
    std::vector<std::string> temporary = test::temporaryFiles(data, problems);
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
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
        const auto lines = runAndKill({crashHarness(), data.string(), assets.string(), set.string(),
                                       std::to_string(100000 * (kills + 1)), std::to_string(random())},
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
    EXPECT_EQ(leftovers(data), std::vector<std::string>{}) << "after the last start";
    prepareDataFolders({}, {});
    if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");

    EXPECT_FALSE(reported.photos.empty()) << "no save was reported before a kill";
    std::printf("%d kills, %d operations reported, %zu records, at most %zu temporary files left\n", kills,
                reported.operations, reported.photos.size(), mostLeftovers);
}

}  // namespace
}  // namespace pole
