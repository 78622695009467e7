/*
 * Keeps a blocked call from hanging a test. A thread sleeps on a condition variable until fired(),
 * which the destructor also calls, sets the done flag. If the patience runs out first, the thread
 * records that and repeats the unblock action, pausing up to 100 milliseconds between runs.
 */
#include "support/Watchdog.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace fs = std::filesystem;

namespace pole::test {

Watchdog::Watchdog(std::function<void()> unblock) : unblock_(std::move(unblock)) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, kPatience, [this] { return done_; })) return;
        fired_ = true;
        while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
            // The mutex is free while the action runs, so fired() can set the flag meanwhile,
            // though its join still waits for the action to return.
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
    // A second call finds the thread already joined and just returns the result.
    if (thread_.joinable()) thread_.join();
    return fired_;
}

Watchdog::~Watchdog() { fired(); }

std::function<void()> feedFifos(std::vector<fs::path> fifos) {
    // A reader that went away must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    return [fifos = std::move(fifos)] {
        for (const fs::path& fifo : fifos) {
            // A writer waiting in open() gets a reader, a reader some bytes.
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // Opened after the reader, because a non-blocking open for writing fails while a FIFO
            // has no reader.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                const char junk[512] = {};
                [[maybe_unused]] const ssize_t written = ::write(writer, junk, sizeof junk);
                ::close(writer);
            }
            if (reader >= 0) ::close(reader);
        }
    };
}

void makeFifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

}  // namespace pole::test
