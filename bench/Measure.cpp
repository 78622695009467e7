/*
 * Times a piece of work against an optional peer and keeps the medians in one process-wide list.
 * measure times both sides itself, while measureTimed takes the seconds they return; both skip a
 * name that selected rejects and end in addResult, which stamps the load and appends to the list
 * behind results(). printLine turns one stored line into text, so whatever a caller sets on a line
 * has to be set before it is printed.
 */
#include "Measure.h"

#include <fmt/format.h>

#include <cstdlib>
#include <iostream>

namespace pole::bench {

std::vector<Line>& results() {
    static std::vector<Line> lines;
    return lines;
}

// The reference points into the results vector and holds only until the next result is added,
// since growing the vector may move its lines. A caller that sets units must do so at once;
// measureTimed hands on the same address.
Line& addResult(const std::string& name, double median, std::optional<double> peer, const std::string& peerName,
                std::optional<double> goal, bool bytes) {
    Line line;
    line.name = name;
    line.median = median;
    line.peer = peer;
    line.peerName = peerName;
    line.goal = goal;
    line.bytes = bytes;
    line.load = loadAverage();
    results().push_back(line);
    return results().back();
}

bool selected(const Options& options, const std::string& name) {
    return options.only.empty() || name.find(options.only) != std::string::npos;
}

double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

void measure(const Options& options, const std::string& name, int runs, const std::function<void()>& own,
             const std::string& peerName, const std::function<void()>& peer, std::optional<double> goal, int blocks) {
    if (!selected(options, name)) return;
    std::cerr << "measuring " << name << " ..." << std::endl;
    std::vector<double> ownTimes;
    std::vector<double> peerTimes;
    if (blocks > 1) {
        // Rounds are whole, so the timed runs of each side are rounded up to a multiple of blocks:
        // 21 runs in blocks of 5 give 5 rounds and 25 times.
        for (int round = 0; round * blocks < runs; ++round) {
            own();
            for (int run = 0; run < blocks; ++run) ownTimes.push_back(secondsOf(own));
            if (!peer) continue;
            peer();
            for (int run = 0; run < blocks; ++run) peerTimes.push_back(secondsOf(peer));
        }
    } else {
        for (int run = 0; run < runs; ++run) {
            ownTimes.push_back(secondsOf(own));
            if (peer) peerTimes.push_back(secondsOf(peer));
        }
    }
    addResult(name, median(ownTimes), peer ? std::optional(median(peerTimes)) : std::nullopt, peerName, goal);
}

Line* measureTimed(const Options& options, const std::string& name, int runs, const std::function<double()>& own,
                   const std::string& peerName, const std::function<double()>& peer, std::optional<double> goal) {
    if (!selected(options, name)) return nullptr;
    std::cerr << "measuring " << name << " ..." << std::endl;
    std::vector<double> ownTimes;
    std::vector<double> peerTimes;
    for (int run = 0; run < runs; ++run) {
        ownTimes.push_back(own());
        std::cerr << fmt::format("  run {}: {:.3f} s, load {:.1f}", run + 1, ownTimes.back(), loadAverage());
        if (peer) {
            peerTimes.push_back(peer());
            std::cerr << fmt::format("; peer {:.3f} s, load {:.1f}", peerTimes.back(), loadAverage());
        }
        std::cerr << std::endl;
    }
    return &addResult(name, median(ownTimes), peer ? std::optional(median(peerTimes)) : std::nullopt, peerName, goal);
}

void printLine(const Line& line) {
    // One side of a second or more puts both in seconds, so that the two figures share a unit: 0.4
    // s beside 1.2 s prints as 0.400 s, not as 400 ms.
    const bool seconds = line.median >= 1.0 || (line.peer && *line.peer >= 1.0);
    const double scale = line.bytes ? 1e-6 : seconds ? 1.0 : 1000.0;
    const char* unit = line.bytes ? "MB" : seconds ? "s" : "ms";
    const auto figure = [&](double value) {
        // The rate takes the place of the time: 220,000 units in 0.05 s print as 4400000.0 per
        // second. The larger figure is then the faster side, while the ratio below still compares
        // times.
        if (line.units) return fmt::format("{:>9.1f} {}/s", *line.units / value, line.unitName);
        return fmt::format("{:>9.3f} {:<2}", value * scale, unit);
    };
    std::string text = fmt::format("{:<44} {}", line.name, figure(line.median));
    if (line.peer) {
        // The ratio is always of the times (or bytes): above 1 the measure is slower than its peer.
        const double ratio = line.median / *line.peer;
        text += fmt::format("   peer {}  ratio {:>5.2f}", figure(*line.peer), ratio);
        if (line.goal) text += fmt::format("  goal <= {:.1f} {}", *line.goal, ratio <= *line.goal ? "met" : "MISSED");
    }
    if (line.load > 0) text += fmt::format("   load {:.1f}", line.load);
    if (line.peer) text += fmt::format("   ({})", line.peerName);
    std::cout << text << '\n';
}

}  // namespace pole::bench
