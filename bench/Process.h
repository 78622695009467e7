#pragma once

#include <string>
#include <vector>

namespace pole::bench {

// Runs a program (looked up in PATH) with an argument array, never a shell
// line; returns its standard output and throws when it fails to start or
// exits with anything but 0. With discardErrors its standard error goes to
// /dev/null (the offscreen platform's notes on every start).
std::string runProgram(const std::vector<std::string>& arguments, bool discardErrors = false);

}  // namespace pole::bench
