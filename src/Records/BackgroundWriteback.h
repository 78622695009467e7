#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace pole {

// Has the system write a file's pages to the disk while the work that writes
// the file goes on, on a thread of its own: asking for it can wait until the
// disk takes the pages, and the work meanwhile goes on. The flush that makes
// the file durable stays the writer's; a failure here changes nothing. A file
// that does not exist yet is opened when first asked for.
class BackgroundWriteback {
public:
    // With an interval, the writeback is also started that often without
    // being asked, for files written by work that cannot ask (a call into
    // SQLite that runs for seconds).
    explicit BackgroundWriteback(std::filesystem::path file,
                                 std::chrono::milliseconds every = std::chrono::milliseconds::zero());
    ~BackgroundWriteback();
    BackgroundWriteback(const BackgroundWriteback&) = delete;
    BackgroundWriteback& operator=(const BackgroundWriteback&) = delete;

    // Starts writing what has been written so far, unless that is under way.
    void nudge() noexcept;

private:
    void run() noexcept;

    std::filesystem::path file_;
    std::chrono::milliseconds every_;
    int descriptor_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pole
