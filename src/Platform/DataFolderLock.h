#pragma once

#include "Core/Files.h"

#include <filesystem>

namespace pole {

// Marks a data folder as in use by this process: a flock() on the folder
// itself. It is taken exclusively when no other process of the program holds
// the folder, which exclusive() then tells, so that the start-up may do what
// only the sole user of the folder may (removing the temporary files of
// interrupted work); share() then lets later instances in, which find the
// folder held. The hold ends with the object or the process.
class DataFolderLock {
public:
    DataFolderLock() noexcept = default;
    // Never throws: a folder that cannot be opened is simply not held.
    explicit DataFolderLock(const std::filesystem::path& folder) noexcept;
    DataFolderLock(DataFolderLock&&) noexcept = default;
    DataFolderLock& operator=(DataFolderLock&&) noexcept = default;

    bool held() const noexcept { return held_; }
    bool exclusive() const noexcept { return exclusive_; }
    // Turns an exclusive hold into a shared one.
    void share() noexcept;
    // Turns a shared hold into an exclusive one when no other process holds
    // the folder now; never waits. Tells whether the hold is exclusive.
    bool tryExclusive() noexcept;

private:
    FileDescriptor folder_;
    bool held_ = false;
    bool exclusive_ = false;
};

}  // namespace pole
