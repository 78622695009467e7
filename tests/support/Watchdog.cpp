#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace fs = std::filesystem;

namespace pole::test {

Watchdog::Watchdog(std::function<void()> unblock) : unblock_(std::move(unblock)) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
        fired_ = true;
        while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
            lock.unlock();
            unblock_();
            lock.lock();
        }
    });
}

bool Watchdog::fired() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
}

Watchdog::~Watchdog() { fired(); }

std::function<void()> feedFifos(std::vector<fs::path> fifos) {
    return [fifos = std::move(fifos)] {
        for (const fs::path& fifo : fifos) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            const char junk[512] = {};
            [[maybe_unused]] const ssize_t written = ::write(fd, junk, sizeof junk);
            ::close(fd);
        }
    };
}

void makeFifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

}  // namespace pole::test
