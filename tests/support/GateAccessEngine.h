#pragma once

#include "Reports/AccessEngine.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

namespace pole::test {

// An Access engine that holds the export's first call until the test lets
// it go, then answers as this platform's engine does: an export that stays
// under way for as long as a test needs.
class GateAccessEngine final : public AccessEngine {
public:
    std::shared_ptr<AccessObject> create(std::string_view className) override {
        {
            std::unique_lock lock(mutex_);
            entered_ = true;
            opened_.wait(lock, [this] { return released_; });
        }
        return systemAccessEngine().create(className);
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

}  // namespace pole::test
