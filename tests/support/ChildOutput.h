#pragma once

#include <sys/types.h>

#include <string>

namespace pole::test {

// What a forked child wrote to the pipe whose read end is given, read to its
// end, and the child's wait status once it has ended; closes the read end.
struct ChildResult {
    std::string output;
    int status = 0;
};
ChildResult collectChild(int readEnd, pid_t child);

}  // namespace pole::test
