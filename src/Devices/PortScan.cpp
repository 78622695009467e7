#include "Devices/PortScan.h"

#include "Core/GpsReading.h"
#include "Devices/ComPortNames.h"
#include "Devices/ProbeProcess.h"

#include <fmt/format.h>

#include <poll.h>
#include <sys/wait.h>
#include <algorithm>
#include <cerrno>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace pole {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRunning = 4;
constexpr int kPollMilliseconds = 50;

struct ProbeChild {
    std::string port;
    std::unique_ptr<ProbeProcess> process;
    Clock::time_point deadline;
};

// The children still running; every one is killed first and then collected,
// so that ending several takes no longer than ending one.
class RunningProbes {
public:
    RunningProbes() = default;
    RunningProbes(const RunningProbes&) = delete;
    RunningProbes& operator=(const RunningProbes&) = delete;
    ~RunningProbes() { releaseAll(); }

    std::list<ProbeChild>& children() { return children_; }

    void releaseAll() noexcept {
        for (ProbeChild& child : children_) child.process->kill();
        children_.clear();
    }

private:
    std::list<ProbeChild> children_;
};

// The running program's name, which its probes get as their own.
std::string thisProgramName() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) throw std::runtime_error("Cannot locate GPS scan helper.");
    return path.string();
}

// Waits until a child writes, ends or the poll interval passes.
void awaitChildren(std::list<ProbeChild>& children) {
    std::vector<pollfd> fds;
    for (const ProbeChild& child : children) {
        if (child.process->outputFd() >= 0) fds.push_back({child.process->outputFd(), POLLIN, 0});
    }
    ::poll(fds.data(), fds.size(), kPollMilliseconds);
    for (ProbeChild& child : children) child.process->readOutput();
}

}  // namespace

std::optional<unsigned> reportedBaud(const std::string& output) {
    std::string_view text(output);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text.empty() || text.size() > 7) return std::nullopt;
    std::int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (!isSupportedBaud(value)) return std::nullopt;
    return static_cast<unsigned>(value);
}

std::vector<DetectedGpsPort> scanGpsPorts(unsigned baud, const std::function<bool()>& cancelled,
                                          const std::function<void(std::string)>& progress,
                                          const PortScanOptions& options) {
    // The program itself is started through /proc/self/exe: the very file
    // that runs, even when a package update has replaced it on disk since.
    const bool self = options.probeProgram.empty();
    const std::string name = self ? thisProgramName() : options.probeProgram.string();
    const std::filesystem::path program = self ? std::filesystem::path("/proc/self/exe") : options.probeProgram;
    const std::vector<std::string> ports = listComPorts();
    const std::size_t n = ports.size();
    std::size_t next = 0;
    std::vector<DetectedGpsPort> found;
    RunningProbes running;
    auto& children = running.children();
    const auto now = [&options] { return options.clock ? options.clock() : Clock::now(); };

    for (;;) {
        if (next == n && children.empty()) break;
        if (cancelled()) break;
        while (next < n && children.size() < kMaxRunning) {
            if (cancelled()) break;
            const std::string& port = ports[next++];
            progress(fmt::format("Scanning {} ({}/{})", port, next, n));
            std::unique_ptr<ProbeProcess> process;
            try {
                process = std::make_unique<ProbeProcess>(
                    program, std::vector<std::string>{name, "--gps-scan-probe", port, std::to_string(baud)});
            } catch (const ProbeLaunchError& error) {
                if (error.stage() == ProbeLaunchError::Stage::Isolation) {
                    throw std::runtime_error("Cannot start isolated GPS port probe.");
                }
                throw std::runtime_error(
                    fmt::format("Cannot start isolated GPS scan helper (system error {}).", error.code()));
            }
            children.push_back({port, std::move(process), now() + options.probeTimeLimit});
        }

        for (auto it = children.begin(); it != children.end();) {
            // Taken before the child is asked: a child that ends while this
            // thread waits for the processor between the two is never over
            // its time, however busy the machine.
            const bool overTime = now() >= it->deadline;
            std::optional<int> status;
            bool failed = false;
            try {
                status = it->process->poll();
            } catch (const std::exception&) {
                failed = true;
            }
            if (status) {
                if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
                    if (const auto rate = reportedBaud(it->process->output())) {
                        found.push_back({it->port, *rate});
                        progress(fmt::format("{}: NMEA detected at {} baud", it->port, *rate));
                    }
                }
                it = children.erase(it);
            } else if (failed || overTime) {
                progress(it->port + ": driver timeout; skipped");
                it = children.erase(it);
            } else {
                ++it;
            }
        }

        if (!children.empty()) awaitChildren(children);
    }

    running.releaseAll();
    std::sort(found.begin(), found.end(),
              [](const DetectedGpsPort& a, const DetectedGpsPort& b) { return compareComPorts(a.port, b.port); });
    return found;
}

}  // namespace pole
