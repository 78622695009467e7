#pragma once

#include <gmock/gmock.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace pole::test {

// Matches a callable that throws E whose what() text matches: a text stands
// for exactly that text, any string matcher (HasSubstr, StartsWith) may stand
// in its place.
//     EXPECT_THAT([&] { parse(bytes); }, ThrowsWithText("Invalid hex data."));
//     EXPECT_THAT(action, ThrowsWithText<std::invalid_argument>(HasSubstr("cycle")));
template <typename E = std::runtime_error, typename Text>
auto ThrowsWithText(Text&& text) {
    return ::testing::ThrowsMessage<E>(std::forward<Text>(text));
}

// The what() text of the E the call throws, or "(no exception)": for tables
// whose cases end in success or in a sentence.
template <typename E = std::exception, typename F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace pole::test
