#include "Records/DeferredRemoval.h"

namespace pole {

DeferredRemoval::~DeferredRemoval() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

namespace {

void runQuietly(const std::function<void()>& removal) noexcept {
    try {
        removal();
    } catch (...) {
        // Left over: the next start removes it.
    }
}

}  // namespace

void DeferredRemoval::later(std::function<void()> removal) noexcept {
    try {
        const std::lock_guard lock(mutex_);
        // The thread first: a removal is never queued without one to run it.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        pending_.push_back(std::move(removal));
    } catch (...) {
        runQuietly(removal);
        return;
    }
    changed_.notify_all();
}

void DeferredRemoval::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !running_; });
}

void DeferredRemoval::run() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
        // Stopping still ends every removal asked for.
        if (pending_.empty()) return;
        std::function<void()> removal = std::move(pending_.front());
        pending_.pop_front();
        running_ = true;
        lock.unlock();
        runQuietly(removal);
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace pole
