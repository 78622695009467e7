#include "PeakMemory.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace pole::bench {

namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
double statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) * 1024.0;
    }
    throw std::runtime_error("No " + key + " in /proc/self/status");
}

}  // namespace

double peakMemoryGrowth(const std::function<void()>& action) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset.flush()) throw std::runtime_error("Cannot reset the peak memory mark");
    }
    const double before = statusBytes("VmRSS:");
    action();
    return statusBytes("VmHWM:") - before;
}

}  // namespace pole::bench
