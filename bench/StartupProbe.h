#pragma once

#include <filesystem>
#include <string>

namespace pole::bench {

// The child side: "--startup-probe FOLDER" starts the program exactly as
// "orlantic --data-dir FOLDER" does and, once its event loop has shown the
// window, prints the moment (CLOCK_MONOTONIC nanoseconds) and quits.
int runStartupProbe(int argc, char** argv);

// The parent side: the seconds from launching the probe to the window shown.
double timeStartup(const std::string& runner, const std::filesystem::path& folder);

}  // namespace pole::bench
