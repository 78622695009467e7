#pragma once

#include "Core/Files.h"

#include <filesystem>
#include <string>

namespace pole {

// The folder for lock files that stand in for named mutexes: $XDG_RUNTIME_DIR
// when it is an absolute folder owned by this user and writable by no one
// else, otherwise the given fallback folder.
std::filesystem::path lockFolder(const std::filesystem::path& fallback);

// Holds the cross-process lock of one log name for the lifetime of the guard:
// flock() on "ZUNO-VESK-Logging-<name>.lock" in the lock folder. The lock is
// polled for at most the given time; owned() tells whether it was obtained.
class DiagnosticLogLock {
public:
    DiagnosticLogLock(const std::filesystem::path& folder, const std::string& logName,
                      int waitMilliseconds);
    ~DiagnosticLogLock();
    DiagnosticLogLock(const DiagnosticLogLock&) = delete;
    DiagnosticLogLock& operator=(const DiagnosticLogLock&) = delete;

    bool owned() const noexcept { return owned_; }

    static std::string lockFileName(const std::string& logName);

private:
    FileDescriptor fd_;
    bool owned_ = false;
};

}  // namespace pole
