#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pole {

// Why a probe process did not start: the start itself (pipes, fork, exec) or
// the step that ties the child's life to its starter.
class ProbeLaunchError : public std::runtime_error {
public:
    enum class Stage { Start, Isolation };
    ProbeLaunchError(Stage stage, int code);
    Stage stage() const noexcept { return stage_; }
    int code() const noexcept { return code_; }

private:
    Stage stage_;
    int code_;
};

// A child process that cannot outlive its starter: the kernel kills it
// (SIGKILL) when the thread that started it ends, also when the application
// crashes, and destroying the object kills it and collects it. The program
// gets its arguments as an array, never through a shell; its standard input
// is /dev/null, its standard output a pipe that the starter reads, its
// standard error the starter's; no other descriptor is passed on.
class ProbeProcess {
public:
    // arguments[0] is the name the program sees as its own. Throws
    // ProbeLaunchError when the program could not be started.
    ProbeProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    pid_t pid() const noexcept { return pid_; }
    // The read end of the child's standard output, -1 once its end was read.
    int outputFd() const noexcept { return output_; }
    // Takes what the child has written so far, without waiting. Keeps the
    // first 64 bytes and drops the rest, so that the child never blocks on
    // a full pipe.
    void readOutput() noexcept;
    const std::string& output() const noexcept { return text_; }

    // The wait status once the child has ended (it is then collected);
    // nothing while it runs. Throws SystemCallError when the child cannot be
    // asked.
    std::optional<int> poll();
    // Sends SIGKILL unless the child has been collected.
    void kill() noexcept;

private:
    void collect() noexcept;

    pid_t pid_ = -1;
    bool collected_ = false;
    int output_ = -1;
    std::string text_;
};

}  // namespace pole
