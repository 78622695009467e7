#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole::test {

// The path of a helper program built beside the tests, in the build's one
// output folder (ORLANTIC_BIN_DIR).
std::string harnessProgram(const std::string& name);

// Starts the program (arguments[0]) with its stdout on a pipe, lets it run for
// the delay (from its start, or from its first line), kills it with SIGKILL
// and returns every whole line it wrote: whatever reached the pipe was written
// after its operation returned, so it counts as reported even when read after
// the kill. Fails the test when the program stopped by itself.
std::vector<std::string> runAndKill(const std::vector<std::string>& arguments, std::chrono::milliseconds delay,
                                    bool fromFirstReport);

// The same, killing the program the delay after the first line for which the
// trigger gives one (or after `otherwise` from the start, when none does).
std::vector<std::string> runAndKillAfter(
    const std::vector<std::string>& arguments,
    const std::function<std::optional<std::chrono::milliseconds>(const std::string& line)>& trigger,
    std::chrono::milliseconds otherwise);

// For the harness side: writes the line and a line feed to stdout, unbuffered
// and whole, so that a line the test has read names an operation that had
// returned; ends the process when stdout is gone.
void reportLine(const std::string& line);

}  // namespace pole::test
