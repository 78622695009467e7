#pragma once

#include <vector>

#include <sys/types.h>

namespace pole::test {

// The processes whose parent is the given process, ended but uncollected
// ones included, as /proc shows them.
std::vector<pid_t> childProcessesOf(pid_t parent);

}  // namespace pole::test
