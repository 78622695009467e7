#include "KillHarness.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace pole::test {

void reportLine(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
}

std::string harnessProgram(const std::string& name) {
    const char* bin = std::getenv("ORLANTIC_BIN_DIR");
    if (bin == nullptr) throw std::runtime_error("ORLANTIC_BIN_DIR is not set");
    return (std::filesystem::path(bin) / name).string();
}

std::vector<std::string> runAndKill(const std::vector<std::string>& arguments, std::chrono::milliseconds delay,
                                    bool fromFirstReport) {
    bool first = true;
    return runAndKillAfter(
        arguments,
        [&](const std::string&) -> std::optional<std::chrono::milliseconds> {
            if (!std::exchange(first, false)) return std::nullopt;
            return delay;
        },
        fromFirstReport ? std::chrono::milliseconds(20000) : delay);
}

std::vector<std::string> runAndKillAfter(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::chrono::milliseconds>(const std::string& line)>& trigger,
    std::chrono::milliseconds otherwise) {
    // Made before the fork: the child of a process with threads may only make system calls.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + otherwise;
    bool triggered = false;
    std::size_t seen = 0;  // the bytes of output looked at for whole lines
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
        output.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; !triggered && (end = output.find('\n', seen)) != std::string::npos; seen = end + 1) {
            if (const auto delay = trigger(output.substr(seen, end - seen))) {
                deadline = std::chrono::steady_clock::now() + *delay;
                triggered = true;
            }
        }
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

}  // namespace pole::test
