#pragma once

#include <functional>
#include <memory>

#include <sys/types.h>

namespace pole::test {

// Another process that holds a lock, as a second copy of the program would:
// a forked child takes it with `take` (which answers the lock's guard) and
// keeps it until release() or the end of the scope, then ends without
// letting go of it, so that the system releases it with the process.
//     LockHoldingChild other([] { return std::make_shared<ConfigurationLock>(); });
class LockHoldingChild {
public:
    // Returns once the child holds the lock; throws when the child could not take it.
    explicit LockHoldingChild(const std::function<std::shared_ptr<void>()>& take);
    ~LockHoldingChild();
    LockHoldingChild(const LockHoldingChild&) = delete;
    LockHoldingChild& operator=(const LockHoldingChild&) = delete;

    // Lets the child end and waits until it has.
    void release();

private:
    pid_t child_ = -1;
    int release_ = -1;  // the write end of the pipe the child waits on
};

}  // namespace pole::test
