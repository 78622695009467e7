#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

namespace pole::test {

// Guards a call that must come back by itself: when the scope has not ended
// within the tests' patience (kPatience), the unblock action runs again and again (from
// a thread of the watchdog's) until it does, so that a call that would wait
// for good fails the test instead of hanging it. fired() tells afterwards
// whether the call had to be unblocked.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> unblock);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Ends the watch (as the end of the scope does) and tells whether it fired.
    bool fired();

private:
    std::function<void()> unblock_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// An unblock action for readers and writers held up by FIFOs: opens each for
// reading and for writing, writes some bytes and closes both, which lets an
// open(), read() or write() through. SIGPIPE is ignored from then on.
std::function<void()> feedFifos(std::vector<std::filesystem::path> fifos);

// Makes a FIFO at the path (its folders created). Fails the test when it cannot.
void makeFifo(const std::filesystem::path& path);

}  // namespace pole::test
