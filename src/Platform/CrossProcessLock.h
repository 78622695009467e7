#pragma once

#include "Core/Files.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace pole {

// Lock files stand in for named mutexes shared by every process of the user.

// $XDG_RUNTIME_DIR when it is an absolute path to a folder owned by this user
// and writable by no one else; none otherwise (unset, relative, missing, not
// a folder, another user's, or writable by the group or the world).
std::optional<std::filesystem::path> privateRuntimeFolder();

// The folder for lock files: the private runtime folder, else the fallback.
std::filesystem::path lockFolder(const std::filesystem::path& fallback);

// An exclusive flock() on a lock file, created readable by its user only
// (0600) and never opened through a symbolic link, held until the guard ends.
// It is tried at once and then polled until the wait has passed; a wait of
// zero tries once. state() tells whether it was obtained.
class CrossProcessLock {
public:
    enum class State {
        Owned,
        Busy,         // another holder kept it for the whole wait
        Unavailable,  // the lock file cannot be opened or locked
    };

    CrossProcessLock(const std::filesystem::path& file, std::chrono::milliseconds wait);
    ~CrossProcessLock();
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;

    State state() const noexcept { return state_; }
    bool owned() const noexcept { return state_ == State::Owned; }

private:
    FileDescriptor file_;
    State state_ = State::Unavailable;
};

}  // namespace pole
