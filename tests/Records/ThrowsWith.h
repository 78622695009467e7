#pragma once

#include <gtest/gtest.h>

#include <string>

namespace pole::test {

// Runs the action and checks that it throws exactly E with exactly the text.
template <typename E, typename Action>
void expectThrowsWith(Action&& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown; expected: " << text;
    } catch (const E& error) {
        EXPECT_EQ(error.what(), text);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "other exception type: " << error.what() << "; expected: " << text;
    }
}

}  // namespace pole::test
