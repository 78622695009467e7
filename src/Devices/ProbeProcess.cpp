#include "Devices/ProbeProcess.h"

#include "Platform/SystemCallError.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fmt/format.h>

namespace pole {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kOutputLimit = 64;
// A killed child is normally gone within microseconds; one stuck inside a
// driver call ends only when that call returns.
constexpr std::chrono::milliseconds kCollectWait = 2s;

struct LaunchReport {
    int stage;
    int code;
};

// Closes a descriptor, keeping errno as it was.
void closeQuietly(int fd) noexcept {
    if (fd < 0) return;
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// A descriptor at 3 or above, so that placing the child's standard streams
// never overwrites another of them (the starter's own standard streams may be
// closed). Closes fd when it had to be moved.
int aboveStandardStreams(int fd) noexcept {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    closeQuietly(fd);
    return moved;
}

// The child's report of a failed start; it ends the child.
[[noreturn]] void failLaunch(int report, ProbeLaunchError::Stage stage, int code) {
    const LaunchReport message{static_cast<int>(stage), code};
    [[maybe_unused]] const ssize_t written = ::write(report, &message, sizeof message);
    ::_exit(127);
}

// The child's side between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeProbe(const char* program, char* const* argv, pid_t starter, int input, int output, int report,
                              long descriptorLimit) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failLaunch(report, ProbeLaunchError::Stage::Isolation, errno);
    // The starter ended before the death signal was armed.
    if (::getppid() != starter) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0) {
        failLaunch(report, ProbeLaunchError::Stage::Start, errno);
    }
    // Descriptors that other threads opened without close-on-exec stay here.
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (long fd = STDERR_FILENO + 1; fd < descriptorLimit; ++fd) {
            const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
            if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
        }
    }
    ::execv(program, argv);
    failLaunch(report, ProbeLaunchError::Stage::Start, errno);
}

}  // namespace

ProbeLaunchError::ProbeLaunchError(Stage stage, int code)
    : std::runtime_error(systemErrorSentence(
          stage == Stage::Start ? "Cannot start a probe process" : "Cannot tie a probe process to its starter", code)),
      stage_(stage),
      code_(code) {}

ProbeProcess::ProbeProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const long descriptorLimit = ::sysconf(_SC_OPEN_MAX) > 0 ? std::min(::sysconf(_SC_OPEN_MAX), 1L << 16) : 1024;

    int outputPipe[2] = {-1, -1};
    int reportPipe[2] = {-1, -1};
    int input = -1;
    const auto closeAll = [&] {
        for (int fd : {outputPipe[0], outputPipe[1], reportPipe[0], reportPipe[1], input}) closeQuietly(fd);
    };
    const auto startFailure = [&](int code) {
        closeAll();
        return ProbeLaunchError(ProbeLaunchError::Stage::Start, code);
    };
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) throw startFailure(errno);
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) throw startFailure(errno);
    input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int* fd : {&outputPipe[0], &outputPipe[1], &reportPipe[0], &reportPipe[1], &input}) {
        *fd = aboveStandardStreams(*fd);
        if (*fd < 0) throw startFailure(errno);
    }
    if (::fcntl(outputPipe[0], F_SETFL, O_NONBLOCK) != 0) throw startFailure(errno);

    const pid_t starter = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw startFailure(errno);
    if (pid == 0) {
        becomeProbe(program.c_str(), argv.data(), starter, input, outputPipe[1], reportPipe[1], descriptorLimit);
    }
    pid_ = pid;
    output_ = outputPipe[0];
    outputPipe[0] = -1;
    closeQuietly(outputPipe[1]);
    closeQuietly(reportPipe[1]);
    closeQuietly(input);

    // The report pipe closes on a successful exec; a failed one leaves a report.
    LaunchReport report{};
    ssize_t n = 0;
    do {
        n = ::read(reportPipe[0], &report, sizeof report);
    } while (n < 0 && errno == EINTR);
    closeQuietly(reportPipe[0]);
    if (n == static_cast<ssize_t>(sizeof report)) {
        collect();
        closeQuietly(output_);
        output_ = -1;
        throw ProbeLaunchError(static_cast<ProbeLaunchError::Stage>(report.stage), report.code);
    }
}

ProbeProcess::~ProbeProcess() {
    kill();
    collect();
    closeQuietly(output_);
}

void ProbeProcess::readOutput() noexcept {
    char buffer[512];
    while (output_ >= 0) {
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = kOutputLimit - std::min(kOutputLimit, text_.size());
            text_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        closeQuietly(output_);
        output_ = -1;
    }
}

std::optional<int> ProbeProcess::poll() {
    if (collected_) return std::nullopt;
    int status = 0;
    pid_t ended = 0;
    do {
        ended = ::waitpid(pid_, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended < 0) throw SystemCallError("waitpid", errno);
    if (ended == 0) return std::nullopt;
    collected_ = true;
    readOutput();
    return status;
}

void ProbeProcess::kill() noexcept {
    // Until it is collected the process id cannot be reused, so the signal
    // reaches this child and no other process.
    if (!collected_ && pid_ > 0) ::kill(pid_, SIGKILL);
}

void ProbeProcess::collect() noexcept {
    if (collected_ || pid_ <= 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + kCollectWait;
    for (;;) {
        const pid_t ended = ::waitpid(pid_, nullptr, WNOHANG);
        if (ended == pid_ || (ended < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= giveUp) {
            // Killed but stuck in the kernel: collected whenever it ends,
            // without holding up the caller.
            try {
                std::thread([pid = pid_] {
                    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                    }
                }).detach();
            } catch (...) {
            }
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    collected_ = true;
}

}  // namespace pole
