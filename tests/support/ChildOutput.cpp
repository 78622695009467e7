/*
 * Empties a child's pipe before waiting for the child, since a child blocked on a full pipe could
 * not exit.
 */
#include "support/ChildOutput.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pole::test {

// The caller must close its own write end first, or the reading never ends.
ChildResult collectChild(int readEnd, pid_t child) {
    ChildResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(readEnd);
    while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

}  // namespace pole::test
