#include "Devices/PortScan.h"

#include "support/ChildProcesses.h"
#include "support/GpsProbeProgram.h"
#include "support/Messages.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole {
namespace {

using namespace std::chrono_literals;
using Found = std::vector<DetectedGpsPort>;

// The stand-in probe under a time limit of the test's choosing.
PortScanOptions fakeProbe(std::chrono::milliseconds limit) { return {test::fakeGpsProbeProgram(), limit}; }

const auto never = [] { return false; };

// The progress lines, taken from the scanning thread.
class ProgressLog {
public:
    std::function<void(std::string)> callback() {
        return [this](std::string line) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        };
    }
    // The "Scanning " lines in the order given, and the others.
    std::pair<std::vector<std::string>, std::multiset<std::string>> split() const {
        const std::lock_guard lock(mutex_);
        std::pair<std::vector<std::string>, std::multiset<std::string>> parts;
        for (const std::string& line : lines_) {
            if (line.starts_with("Scanning ")) {
                parts.first.push_back(line);
            } else {
                parts.second.insert(line);
            }
        }
        return parts;
    }
    bool contains(const std::string& line) const {
        const std::lock_guard lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::vector<std::string> scanningLines(const std::vector<std::string>& ports) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        lines.push_back("Scanning " + ports[i] + " (" + std::to_string(i + 1) + "/" + std::to_string(ports.size()) +
                        ")");
    }
    return lines;
}

TEST(PortScan, FindsTheReceiversAtTheirRatesAndSkipsAHangingProbe) {
    // COM33 is found at the third rate tried, COM35 at the fourth, COM65 at
    // the first. The probes of COM35 and COM36 begin only once COM65's has
    // started, so that a fifth probe at a time finds all but COM33's running.
    const test::ScanBench ports;
    const test::TempDir dir;
    const test::ScopedEnv log("ORLANTIC_FAKE_PROBE_LOG", (dir / "probes.log").c_str());
    const test::ScopedEnv held("ORLANTIC_FAKE_PROBE", "COM34=hang;COM35=after COM65;COM36=after COM65");

    // The hanging probe is over its time once it is the only one left, and
    // no other can be, however long the others take on a busy machine.
    PortScanOptions options = fakeProbe(6s);
    options.clock = test::hangingProbeClock();

    ProgressLog progress;
    const Found found = scanGpsPorts(4800, never, progress.callback(), options);
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());

    // In port order, although COM65 was found before COM35.
    EXPECT_EQ(found, (Found{{"COM33", 9600}, {"COM35", 115200}, {"COM65", 4800}}));
    const auto [scanning, events] = progress.split();
    EXPECT_EQ(scanning, scanningLines({"COM33", "COM34", "COM35", "COM36", "COM65"}));
    // Nothing is said of the port without a receiver.
    EXPECT_EQ(events,
              (std::multiset<std::string>{"COM33: NMEA detected at 9600 baud", "COM34: driver timeout; skipped",
                                          "COM35: NMEA detected at 115200 baud", "COM65: NMEA detected at 4800 baud"}));
    // Each probe ran once; the last one started when COM33's had ended, and
    // found itself one of four.
    std::istringstream lines(test::readFile(dir / "probes.log"));
    std::map<std::string, int> running;
    for (std::string port; lines >> port;) lines >> running[port];
    EXPECT_EQ(running.size(), 5u);
    EXPECT_EQ(running["COM65"], 4);
    for (const auto& [port, count] : running) EXPECT_LE(count, 4) << port;
}

TEST(PortScan, AProbeThatEndsWhileTheScanIsHeldUpIsNoTimeOut) {
    // The scanning thread is held up, as on a busy machine, until the probe
    // has ended and its time is long over: the probe still counts as one that
    // ended in time, since it was never seen running past its limit.
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    devices.link("ttyUSB0", terminal.slavePath());
    const test::ScopedEnv env("ORLANTIC_FAKE_PROBE", "COM33=exit 0 9600\n");
    PortScanOptions options = fakeProbe(6s);
    const auto start = std::chrono::steady_clock::now();
    int reads = 0;
    options.clock = [&] {
        if (reads++ == 0) return start;
        siginfo_t ended{};
        ::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT);  // left for the scan to collect
        return start + std::chrono::hours(1);
    };
    ProgressLog progress;
    EXPECT_EQ(scanGpsPorts(4800, never, progress.callback(), options), (Found{{"COM33", 9600}}));
    EXPECT_EQ(progress.split().second, (std::multiset<std::string>{"COM33: NMEA detected at 9600 baud"}));
}

TEST(PortScan, OnlyAProbeThatEndsWellWithASupportedRateFindsAPort) {
    struct Case {
        const char* device;
        const char* port;
        const char* action;  // of the stand-in probe
        unsigned found;      // 0: nothing
    };
    const Case cases[] = {
        {"ttyUSB0", "COM33", "exit 0 9600\n", 9600},
        {"ttyUSB1", "COM34", "exit 0 38400", 38400},
        // More than an exit status could carry.
        {"ttyUSB2", "COM35", "exit 0 115200\n", 115200},
        {"ttyUSB3", "COM36", "exit 0 250000\n", 0},
        {"ttyUSB4", "COM37", "exit 1 9600\n", 0},
        {"ttyUSB5", "COM38", "exit 0 ", 0},
        {"ttyUSB6", "COM39", "exit 0 96OO\n", 0},
        {"ttyUSB7", "COM40", "exit 0 9600 baud\n", 0},
        {"ttyUSB8", "COM41", "killed", 0},
    };
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    std::string script;
    std::vector<std::string> ports;
    Found expected;
    std::multiset<std::string> expectedEvents;
    for (const Case& c : cases) {
        devices.link(c.device, terminal.slavePath());
        script += std::string(c.port) + "=" + c.action + ";";
        ports.push_back(c.port);
        if (c.found != 0) {
            expected.push_back({c.port, c.found});
            expectedEvents.insert(std::string(c.port) + ": NMEA detected at " + std::to_string(c.found) + " baud");
        }
    }
    const test::ScopedEnv env("ORLANTIC_FAKE_PROBE", script.c_str());

    ProgressLog progress;
    EXPECT_EQ(scanGpsPorts(4800, never, progress.callback(), fakeProbe(20s)), expected);
    const auto [scanning, events] = progress.split();
    EXPECT_EQ(scanning, scanningLines(ports));
    EXPECT_EQ(events, expectedEvents);
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());
}

TEST(PortScan, CancelEndsTheRunningProbesAndKeepsWhatWasFound) {
    test::SerialDeviceFolder devices;
    test::FakeGpsReceiver receiver(4800, test::FakeGpsReceiver::fixBurst);
    test::PseudoTerminal terminal;
    devices.link("ttyUSB0", receiver.terminal().slavePath());  // COM33
    std::string script;
    for (int i = 1; i <= 5; ++i) {  // COM34 to COM38
        devices.link("ttyUSB" + std::to_string(i), terminal.slavePath());
        script += "COM" + std::to_string(33 + i) + "=hang;";
    }
    const test::ScopedEnv env("ORLANTIC_FAKE_PROBE", script.c_str());

    std::atomic<bool> cancel{false};
    ProgressLog progress;
    auto scan = std::async(std::launch::async, [&] {
        return scanGpsPorts(
            4800, [&] { return cancel.load(); }, progress.callback(), fakeProbe(60s));
    });
    // COM33's probe has ended, and four hanging ones fill the slots.
    ASSERT_TRUE(test::waitUntil([&] { return progress.contains("Scanning COM37 (5/6)"); }, 30s));
    ASSERT_TRUE(test::waitUntil([&] { return test::childProcessesOf(::getpid()).size() == 4; }));
    cancel = true;
    ASSERT_EQ(scan.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(scan.get(), (Found{{"COM33", 4800}}));
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());

    const auto [scanning, events] = progress.split();
    // No probe was started after the cancel, and no one timed out.
    EXPECT_EQ(scanning.size(), 5u);
    EXPECT_EQ(events, (std::multiset<std::string>{"COM33: NMEA detected at 4800 baud"}));
}

TEST(PortScan, ProbesDieWithTheProcessThatStartedThem) {
    // Orphans come to this process, which can then tell whether they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    devices.link("ttyUSB0", terminal.slavePath());
    const test::ScopedEnv env("ORLANTIC_FAKE_PROBE", "COM33=hang");

    const pid_t scanner = ::fork();
    ASSERT_GE(scanner, 0);
    if (scanner == 0) {
        try {
            scanGpsPorts(
                4800, never, [](std::string) {}, fakeProbe(60s));
        } catch (...) {
        }
        ::_exit(0);
    }
    // The hanging probe has started: it runs the stand-in program.
    pid_t probe = 0;
    const bool started = test::waitUntil([&] {
        for (const pid_t child : test::childProcessesOf(scanner)) {
            std::error_code error;
            if (std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error) ==
                test::fakeGpsProbeProgram()) {
                probe = child;
                return true;
            }
        }
        return false;
    });
    // The scanning process dies without a chance to clean up.
    ::kill(scanner, SIGKILL);
    ::waitpid(scanner, nullptr, 0);
    ASSERT_TRUE(started);

    const bool ended = test::waitUntil([&] { return ::waitpid(probe, nullptr, WNOHANG) == probe; });
    if (!ended) {
        ::kill(probe, SIGKILL);
        ::waitpid(probe, nullptr, 0);
    }
    EXPECT_TRUE(ended);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(PortScan, AProbeThatCannotStartIsTheUsersSentence) {
    test::SerialDeviceFolder devices;
    test::PseudoTerminal terminal;
    devices.link("ttyUSB0", terminal.slavePath());
    const test::TempDir dir;
    test::writeFile(dir / "not-a-program", "#!/bin/sh\n");
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {dir / "missing", "Cannot start isolated GPS scan helper (system error 2)."},
        {dir / "not-a-program", "Cannot start isolated GPS scan helper (system error 13)."},
    };
    for (const auto& [program, sentence] : cases) {
        ProgressLog progress;
        EXPECT_EQ(test::messageOf([&] { scanGpsPorts(4800, never, progress.callback(), {program, 1s}); }), sentence);
        EXPECT_EQ(progress.split().first, scanningLines({"COM33"}));
    }
    EXPECT_TRUE(test::childProcessesOf(::getpid()).empty());
}

}  // namespace
}  // namespace pole
