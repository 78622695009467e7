#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pole {

// Removes what a finished piece of work leaves behind on a thread of its own:
// deleting gigabytes keeps the disk busy for seconds that the user need not
// wait for. A removal is what a crash before it would leave too, which the
// next start clears away. Every removal asked for ends before the destructor
// returns.
class DeferredRemoval {
public:
    DeferredRemoval() = default;
    ~DeferredRemoval();
    DeferredRemoval(const DeferredRemoval&) = delete;
    DeferredRemoval& operator=(const DeferredRemoval&) = delete;

    // Runs the removal soon, after those asked for before it, or at once
    // when it cannot be queued. What it throws is dropped: a file left over
    // is removed by the next start.
    void later(std::function<void()> removal) noexcept;

    // Returns once every removal asked for so far has ended.
    void wait();

private:
    void run() noexcept;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> pending_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started with the first removal
};

}  // namespace pole
