#pragma once

#include "Timing.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole::bench {

struct Options {
    std::size_t records = 10'000;
    bool quick = false;
    std::filesystem::path work;
    std::string only;  // run only the measures whose name contains this text
};

struct Runs {
    int light = 21;  // milliseconds each
    int heavy = 5;   // seconds each
    int restore = 3;
    int startup = 9;
    bool restoreWarmUp = true;
    int report = 3;  // minutes each at 10,000 records
};

// One printed result: the measure's median beside its peer's.
struct Line {
    std::string name;
    double median = 0;  // seconds, or bytes
    std::optional<double> peer;
    std::string peerName;
    std::optional<double> goal;  // the largest ratio the goal allows
    bool bytes = false;          // the figures are bytes, not seconds
    double load = 0;             // the machine's load average when the measure ended
    // When set, the figures are also shown as this many units per second.
    std::optional<double> units;
    std::string unitName;
};

// The results in the order measured; printed at the end.
std::vector<Line>& results();

// Adds a result with the load average of now and returns it.
Line& addResult(const std::string& name, double median, std::optional<double> peer, const std::string& peerName,
                std::optional<double> goal, bool bytes = false);

// True unless --only names a text that the name does not hold.
bool selected(const Options& options, const std::string& name);

// The load average over the last minute, or 0 where it cannot be read.
double loadAverage();

// Runs the measure and its peer alternately, so that a change in the load of
// the machine falls on both alike, and adds the medians to the results. With
// blocks set, each side runs that many times in a row after one untimed run:
// SQLite leaves out the flush of the first commit a connection makes after
// another connection wrote to the same file, which would give a writing peer
// commits that wait on no disk.
void measure(const Options& options, const std::string& name, int runs, const std::function<void()>& own,
             const std::string& peerName = {}, const std::function<void()>& peer = {},
             std::optional<double> goal = std::nullopt, int blocks = 1);

// The same for sides that time themselves and return their seconds, so that
// what they prepare or clean up around the timed work is left out. Returns
// the line added (the caller may set its units), or nothing when not selected.
Line* measureTimed(const Options& options, const std::string& name, int runs, const std::function<double()>& own,
                   const std::string& peerName = {}, const std::function<double()>& peer = {},
                   std::optional<double> goal = std::nullopt);

void printLine(const Line& line);

}  // namespace pole::bench
