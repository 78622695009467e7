#pragma once

#include <exception>
#include <string>

namespace pole::test {

// The what() text of the exception the call throws, or "(no exception)".
template <typename F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace pole::test
