#include "Core/Progress.h"

#include <algorithm>
#include <numeric>

namespace pole {

ProgressSteps::ProgressSteps(const Progress& progress, std::initializer_list<std::size_t> weights)
    : progress_(progress) {
    const std::size_t sum = std::max<std::size_t>(1, std::accumulate(weights.begin(), weights.end(), std::size_t{0}));
    std::size_t before = 0;
    for (const std::size_t weight : weights) {
        starts_.push_back(before * kTotal / sum);
        before += weight;
    }
    starts_.push_back(kTotal);
}

void ProgressSteps::next() {
    if (started_ && step_ + 1 < starts_.size() - 1) ++step_;
    started_ = true;
    report(starts_[step_]);
}

void ProgressSteps::advance(std::size_t done, std::size_t total) {
    const std::size_t begin = starts_[step_];
    const std::size_t span = starts_[step_ + 1] - begin;
    if (total == 0) return;
    report(begin + span * std::min(done, total) / total);
}

void ProgressSteps::finish() noexcept {
    // The work is done and stays done; a callback failing now changes nothing.
    try {
        report(kTotal);
    } catch (...) {
    }
}

void ProgressSteps::report(std::size_t done) {
    if (!progress_ || (any_ && done <= reported_)) return;
    any_ = true;
    reported_ = done;
    progress_(done, kTotal);
}

}  // namespace pole
