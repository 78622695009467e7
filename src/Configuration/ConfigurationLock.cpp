#include "Configuration/ConfigurationLock.h"

#include "Core/Files.h"
#include "Platform/AppFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kLockFileName = "ZUNO-VESK-Configuration.lock";

// The one lock of this process: the file it holds and the thread that owns it.
struct ProcessLock {
    std::mutex mutex;
    std::thread::id owner;
    int depth = 0;
    FileDescriptor file;
};

ProcessLock& processLock() {
    static ProcessLock lock;
    return lock;
}

// Without a runtime folder the lock lives in the user's default data folder,
// whatever --data-dir says, so that every process of the user meets the same
// lock (as a per-logon named mutex would).
fs::path defaultLockFolder() {
    const fs::path folder = defaultDataDirectory();
    if (folder.empty()) throw std::runtime_error("Cannot lock configuration.");
    createPrivateDirectories(folder);
    return folder;
}

[[noreturn]] void refuseBusy() { throw std::runtime_error("Another configuration operation is active."); }

}  // namespace

fs::path configurationLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && fs::path(runtime).is_absolute()) {
        return fs::path(runtime) / kLockFileName;
    }
    return defaultLockFolder() / kLockFileName;
}

ConfigurationLock::ConfigurationLock() {
    ProcessLock& lock = processLock();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.depth > 0) {
        if (lock.owner != std::this_thread::get_id()) refuseBusy();
        ++lock.depth;
        return;
    }
    fs::path path;
    try {
        path = configurationLockPath();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot lock configuration.");
    }
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) throw std::runtime_error("Cannot lock configuration.");
    int rc;
    do {
        rc = ::flock(file.get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) refuseBusy();
    lock.file = std::move(file);
    lock.owner = std::this_thread::get_id();
    lock.depth = 1;
}

ConfigurationLock::~ConfigurationLock() {
    ProcessLock& lock = processLock();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (--lock.depth == 0) {
        // Closing the only descriptor of the open file releases the flock.
        lock.file.close();
        lock.owner = std::thread::id();
    }
}

}  // namespace pole
