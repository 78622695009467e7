#pragma once

#include <chrono>
#include <thread>

namespace pole::test {

// Polls condition until it holds or the time limit passes; its last result.
// For tests without a Qt event loop (QTest::qWaitFor serves the others).
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace pole::test
