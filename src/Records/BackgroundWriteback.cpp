#include "Records/BackgroundWriteback.h"

#include <fcntl.h>
#include <unistd.h>

namespace pole {

BackgroundWriteback::BackgroundWriteback(std::filesystem::path file, std::chrono::milliseconds every)
    : file_(std::move(file)), every_(every), thread_([this] { run(); }) {}

BackgroundWriteback::~BackgroundWriteback() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (descriptor_ >= 0) ::close(descriptor_);
}

void BackgroundWriteback::nudge() noexcept {
    {
        const std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

void BackgroundWriteback::run() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto woken = [this] { return requested_ || stopping_; };
        if (every_ > std::chrono::milliseconds::zero()) {
            wake_.wait_for(lock, every_, woken);
        } else {
            wake_.wait(lock, woken);
        }
        if (stopping_) return;
        requested_ = false;
        lock.unlock();
        if (descriptor_ < 0) descriptor_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ >= 0) ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
}

}  // namespace pole
