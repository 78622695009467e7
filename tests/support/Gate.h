#pragma once

#include "Core/FileWriter.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace pole::test {

// A point that work on a worker thread passes, held there until the test lets
// it go: work that stays under way for exactly as long as a test needs, with
// no timing involved. Released, it lets every later pass through at once.
class Gate {
public:
    // Called by the work: notes its arrival and waits for release().
    void pass() {
        std::unique_lock lock(mutex_);
        entered_ = true;
        opened_.wait(lock, [this] { return released_; });
    }
    bool entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool entered_ = false;
    bool released_ = false;
};

// The disk as a test wants it for the writer's scope: a flush of a file in
// `folder` waits at the gate (a backup or export about to finish its file),
// every other write and flush goes through as the system's would.
class FlushGate final : public FileWriter {
public:
    explicit FlushGate(std::filesystem::path folder)
        : folder_(std::move(folder)), previous_(setCurrentFileWriter(this)) {}
    ~FlushGate() override {
        gate.release();
        setCurrentFileWriter(previous_);
    }
    FlushGate(const FlushGate&) = delete;
    FlushGate& operator=(const FlushGate&) = delete;

    int flush(const std::filesystem::path& target, FlushTarget kind, CallRef<int()> sync) noexcept override {
        if (kind == FlushTarget::File && target.parent_path() == folder_) gate.pass();
        return sync();
    }

    Gate gate;

private:
    std::filesystem::path folder_;
    FileWriter* previous_;
};

}  // namespace pole::test
