#pragma once

#include <functional>

namespace pole::bench {

// Runs the action and answers how far the process's resident memory rose
// above where it stood before, at its highest, in bytes. The kernel's peak
// mark is reset first (/proc/self/clear_refs), so earlier work does not count.
double peakMemoryGrowth(const std::function<void()>& action);

}  // namespace pole::bench
