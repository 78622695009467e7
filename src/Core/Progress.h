#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace pole {

// Tells the caller of a long operation how far it has come: `done` of
// `total` units. `total` stays the same during one operation, `done` never
// goes back, and the last call has done == total. Called on the thread that
// runs the operation (a screen hands the figures over to its own thread).
// An exception thrown from it before the last report fails the operation as
// any other failure does, so a caller can stop the work that way.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// Splits one operation's progress into consecutive steps of given weights,
// each step reporting its own fraction. Figures are reported only when they
// change, so a step may report as often as it likes.
class ProgressSteps {
public:
    // Units of the whole operation as the caller sees them.
    static constexpr std::size_t kTotal = 1000;

    ProgressSteps(const Progress& progress, std::initializer_list<std::size_t> weights);

    // Moves on to the next step (the first call starts the first one); the
    // steps before it count as done.
    void next();
    // The current step has done `done` of `total` of its own units.
    void advance(std::size_t done, std::size_t total);
    // Everything is done; an exception of the callback is dropped here.
    void finish() noexcept;

private:
    void report(std::size_t done);

    const Progress& progress_;
    std::vector<std::size_t> starts_;  // where each step begins, in units of kTotal; kTotal appended
    std::size_t step_ = 0;
    bool started_ = false;
    std::size_t reported_ = 0;
    bool any_ = false;
};

}  // namespace pole
