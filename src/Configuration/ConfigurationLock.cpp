#include "Configuration/ConfigurationLock.h"

#include "Core/Files.h"
#include "Platform/AppFolders.h"
#include "Platform/CrossProcessLock.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr const char* kLockFileName = "ZUNO-VESK-Configuration.lock";

// The one lock of this process: the lock it holds and the thread that owns it.
struct ProcessLock {
    std::mutex mutex;
    std::thread::id owner;
    int depth = 0;
    std::unique_ptr<CrossProcessLock> held;
};

ProcessLock& processLock() {
    static ProcessLock lock;
    return lock;
}

// Without a private runtime folder the lock lives in the user's default data
// folder, whatever --data-dir says, so that every process of the user meets
// the same lock (as a per-logon named mutex would).
fs::path defaultLockFolder() {
    const fs::path folder = defaultDataDirectory();
    if (folder.empty()) throw std::runtime_error("Cannot lock configuration.");
    createPrivateDirectories(folder);
    return folder;
}

[[noreturn]] void refuseBusy() { throw std::runtime_error("Another configuration operation is active."); }

}  // namespace

fs::path configurationLockPath() {
    if (const auto runtime = privateRuntimeFolder()) return *runtime / kLockFileName;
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
    // Tried once, without waiting.
    auto held = std::make_unique<CrossProcessLock>(path, std::chrono::milliseconds(0));
    switch (held->state()) {
        case CrossProcessLock::State::Owned:
            break;
        case CrossProcessLock::State::Busy:
            refuseBusy();
        case CrossProcessLock::State::Unavailable:
            throw std::runtime_error("Cannot lock configuration.");
    }
    lock.held = std::move(held);
    lock.owner = std::this_thread::get_id();
    lock.depth = 1;
}

ConfigurationLock::~ConfigurationLock() {
    ProcessLock& lock = processLock();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (--lock.depth == 0) {
        lock.held.reset();
        lock.owner = std::thread::id();
    }
}

}  // namespace pole
