#pragma once

#include <string>
#include <vector>

namespace pole::test {

// What a finished program printed (standard output and error together) and
// its exit status (-1 when it did not exit normally).
struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs the program with the arguments (no shell) and waits for it.
CommandResult runProgram(const std::vector<std::string>& argv);

// The system's Python interpreter, not a version manager's shim.
std::string systemPython();

}  // namespace pole::test
