// A stand-in for the program's probe child in the port scan's tests.
//
// ORLANTIC_FAKE_PROBE tells what some ports do, as "PORT=ACTION" entries
// separated by ';':
//   hang             never ends, as a probe stuck in a serial driver
//   killed           dies from a signal
//   exit CODE TEXT   prints TEXT as it stands and exits with CODE
//   after PORT       waits until the probe of PORT has started (its line in
//                    ORLANTIC_FAKE_PROBE_LOG, for at most a minute), then
//                    runs the real probe as a port not named does
// A port not named runs the real probe with its steady clock four times
// fast, so that a rate at which only garbage arrives is given up once its
// sixteen reads are made.
//
// When ORLANTIC_FAKE_PROBE_LOG names a file, each probe first appends a line
// to it: its port and the number of processes its parent has started and
// not yet collected, itself included.

#include "Devices/PortProbeRoute.h"
#include "support/ChildProcesses.h"
#include "support/FastGpsClock.h"

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

std::string actionFor(std::string_view port) {
    const char* script = std::getenv("ORLANTIC_FAKE_PROBE");
    std::string_view rest = script != nullptr ? script : "";
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto equals = entry.find('=');
        if (equals != std::string_view::npos && entry.substr(0, equals) == port) {
            return std::string(entry.substr(equals + 1));
        }
    }
    return {};
}

void logSiblings(const char* port) {
    const char* log = std::getenv("ORLANTIC_FAKE_PROBE_LOG");
    if (log == nullptr) return;
    const std::string line =
        std::string(port) + " " + std::to_string(pole::test::childProcessesOf(::getppid()).size()) + "\n";
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // One write of a short line: lines of probes running side by side do not mix.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// Whether the probe of the port has written its line to the log.
bool probeStarted(const std::string& port) {
    const char* log = std::getenv("ORLANTIC_FAKE_PROBE_LOG");
    if (log == nullptr) return true;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(port + " ")) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) logSiblings(argv[2]);
    const std::string action = argc >= 3 ? actionFor(argv[2]) : std::string();
    if (action == "hang") {
        for (;;) ::pause();
    }
    if (action == "killed") {
        ::raise(SIGKILL);
    }
    if (action.starts_with("after ")) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!probeStarted(action.substr(6)) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else if (action.starts_with("exit ")) {
        const auto space = action.find(' ', 5);
        const int code = std::atoi(action.substr(5, space - 5).c_str());
        if (space != std::string::npos) std::fputs(action.substr(space + 1).c_str(), stdout);
        return code;
    }
    return pole::runPortProbeRoute(argc, argv, pole::test::fastGpsClock(4));
}
