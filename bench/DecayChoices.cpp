// The decay calculator's value choices, offered on the window's thread as the
// calculator's drop-downs fill, on tables of one range that grow tenfold (the
// worst case of a search for withdrawn keys per cell: every cell covers the
// circumference):
//   orlantic_bench_decay [--runs N]
// One line per table: the median time of the widths and the depths of an
// exterior pocket, and that time per cell. Goal: the time per cell of the
// largest table within 3x of the smallest one's (the work grows with the
// cells, once per cell).

#include "Timing.h"

#include "Calculators/DecayReference.h"

#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::bench {
namespace {

// Widths a of 1.0 to widths.9 inches, depths b of 1 to 100 inches, each in
// tenths steps of 0.0 to (tenths - 1)/10, all in one range: the test's table
// of 16,000 cells at 160 widths and whole depths.
decay::DecayReferenceSet table(int widths, int tenths) {
    std::string text = "table,low,high,a,b,value\n";
    for (int a = 1; a <= widths; ++a) {
        for (int b = 1; b <= 100; ++b) {
            for (int t = 0; t < tenths; ++t) text += fmt::format("T2,14,120,{}.{},{}.{},1\n", a, b % 10, b, t);
        }
    }
    return decay::parseDecayReference(text);
}

int run(int argc, char** argv) {
    int runs = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            runs = std::stoi(argv[++i]);
        } else {
            throw std::runtime_error("Usage: orlantic_bench_decay [--runs N]");
        }
    }
    std::vector<double> perCell;
    struct Size {
        int widths;
        int tenths;
    };
    for (const Size size : {Size{16, 1}, Size{160, 1}, Size{160, 10}}) {
        const decay::DecayReferenceSet set = table(size.widths, size.tenths);
        std::size_t offered = 0;
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            times.push_back(secondsOf([&] {
                offered = decay::decayValueChoices(120, decay::Kind::ExteriorPocket, 0, 0, set).size() +
                          decay::decayValueChoices(120, decay::Kind::ExteriorPocket, 1, 0, set).size();
            }));
        }
        const double seconds = median(times);
        perCell.push_back(seconds / static_cast<double>(set.cells.size()));
        std::cout << fmt::format("decay value choices, {:>7} cells  {:>10.3f} ms  {:>7.1f} ns a cell  ({} offered)\n",
                                 set.cells.size(), seconds * 1e3, perCell.back() * 1e9, offered);
    }
    const double ratio = perCell.back() / perCell.front();
    std::cout << fmt::format("time a cell, largest table against smallest: ratio {:.2f}  goal <= 3.0 {}\n", ratio,
                             ratio <= 3.0 ? "met" : "MISSED");
    return 0;
}

}  // namespace
}  // namespace pole::bench

int main(int argc, char** argv) {
    try {
        return pole::bench::run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
