#include "Platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace pole {

namespace {

bool tryLock(int fd, int operation) noexcept {
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Another instance holds the folder exclusively only for its start-up clean-up,
// a matter of moments; a hold kept longer (by anything but the program) is
// given up on rather than waited for.
bool shareWithin(int fd, std::chrono::milliseconds patience) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!tryLock(fd, LOCK_SH)) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

DataFolderLock::DataFolderLock(const fs::path& folder) noexcept
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!folder_.valid()) return;
    if (tryLock(folder_.get(), LOCK_EX)) {
        held_ = exclusive_ = true;
        return;
    }
    held_ = shareWithin(folder_.get(), std::chrono::seconds(2));
}

void DataFolderLock::share() noexcept {
    if (!exclusive_) return;
    exclusive_ = false;
    // The change is not atomic: another instance may take the folder in
    // between, for its own clean-up, and is then waited for.
    held_ = shareWithin(folder_.get(), std::chrono::seconds(2));
}

bool DataFolderLock::tryExclusive() noexcept {
    if (held_ && !exclusive_) exclusive_ = tryLock(folder_.get(), LOCK_EX);
    return exclusive_;
}

}  // namespace pole
