#include "support/LockHoldingChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>

namespace pole::test {

LockHoldingChild::LockHoldingChild(const std::function<std::shared_ptr<void>()>& take) {
    int ready[2];
    int wake[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    child_ = ::fork();
    if (child_ == 0) {
        ::close(ready[0]);
        ::close(wake[1]);
        char taken = '0';
        std::shared_ptr<void> guard;
        try {
            guard = take();
            taken = '1';
        } catch (...) {
        }
        (void)!::write(ready[1], &taken, 1);
        char byte;
        while (::read(wake[0], &byte, 1) > 0) {
        }
        ::_exit(0);  // no destructors: the lock goes with the process
    }
    ::close(ready[1]);
    ::close(wake[0]);
    release_ = wake[1];
    if (child_ < 0) {
        ::close(ready[0]);
        ::close(release_);
        throw std::runtime_error("fork failed");
    }
    char taken = '0';
    const ssize_t n = ::read(ready[0], &taken, 1);
    ::close(ready[0]);
    if (n != 1 || taken != '1') {
        release();
        throw std::runtime_error("the child process could not take the lock");
    }
}

LockHoldingChild::~LockHoldingChild() { release(); }

void LockHoldingChild::release() {
    if (release_ >= 0) {
        ::close(release_);  // end of file: the child ends
        release_ = -1;
    }
    if (child_ > 0) {
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
}

}  // namespace pole::test
