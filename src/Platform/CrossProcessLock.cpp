#include "Platform/CrossProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace pole {

std::optional<fs::path> privateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
    struct stat info {};
    if (::stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::nullopt;
    }
    return fs::path(runtime);
}

fs::path lockFolder(const fs::path& fallback) { return privateRuntimeFolder().value_or(fallback); }

CrossProcessLock::CrossProcessLock(const fs::path& file, std::chrono::milliseconds wait) {
    file_ = FileDescriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file_.valid()) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(file_.get(), LOCK_EX | LOCK_NB) == 0) {
            state_ = State::Owned;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return;
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = State::Busy;
            return;
        }
        // A named mutex has no waiting list across processes: a timed wait polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Unlocked before the descriptor closes: a child process forked meanwhile
// shares the open file until it starts its program, and would hold the lock.
CrossProcessLock::~CrossProcessLock() {
    if (owned()) ::flock(file_.get(), LOCK_UN);
}

}  // namespace pole
