#pragma once

#include <chrono>
#include <functional>

namespace pole::test {

// How long a test waits for what it is waiting for before it gives up: only
// ever spent when a test fails, so it is set for the slowest run that still
// passes. A whole sync run (four requests over TLS to the loopback server, a
// backup and the database work, under the sanitizers) has taken 9 seconds on
// a machine loaded four times over its cores, and a parallel CI run on two
// loaded cores is slower still.
inline constexpr std::chrono::milliseconds kPatience{60'000};

// Waits until the condition holds, at most `patience`, running the Qt event
// loop meanwhile where the process has one (QTest::qWaitFor); true when it
// holds. Without an event loop it polls the condition while other threads work.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

// Runs the event loop until the work started on the global thread pool has
// ended and what it handed back to this thread has run, so that a test can
// check that something did NOT happen without a fixed wait. True when it
// settled within `patience`.
bool settle(std::chrono::milliseconds patience = kPatience);

}  // namespace pole::test
