/*
 * Picks a folder for lock files and serialises the users of one log name with an exclusive flock()
 * on a file. The constructor opens the file and polls for the lock, and the destructor unlocks
 * only if it was obtained. A failed open or a timeout raises nothing, so callers must ask owned().
 */
#include "Diagnostics/DiagnosticLogLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pole {

fs::path lockFolder(const fs::path& fallback) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
            return fs::path(runtime);
        }
    }
    return fallback;
}

std::string DiagnosticLogLock::lockFileName(const std::string& logName) {
    return "ZUNO-VESK-Logging-" + logName + ".lock";
}

DiagnosticLogLock::DiagnosticLogLock(const fs::path& folder, const std::string& logName,
                                     int waitMilliseconds) {
    const fs::path path = folder / lockFileName(logName);
    fd_ = FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.valid()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
            owned_ = true;
            return;
        }
        // Only a lock held elsewhere or an interrupting signal is worth another try.
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        // Checked after the attempt, so a wait of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

DiagnosticLogLock::~DiagnosticLogLock() {
    if (owned_) ::flock(fd_.get(), LOCK_UN);
}

}  // namespace pole
