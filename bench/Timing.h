#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace pole::bench {

// The middle value; the mean of the two middle ones for an even count.
double median(std::vector<double> values);

// The seconds the action takes, on the steady clock.
double secondsOf(const std::function<void()>& action);

// The folder of the running benchmark executable, where its assets lie.
std::filesystem::path executableFolder();

}  // namespace pole::bench
