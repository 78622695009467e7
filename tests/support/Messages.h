#pragma once

#include <gmock/gmock.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Whether text is the sentence, alone or followed by the system's reason that a
// failure of the disk adds to it ("... Reason: No space left on device.").
inline bool isSentenceWithReason(std::string_view text, std::string_view sentence) {
    if (text == sentence) return true;
    if (!text.starts_with(sentence)) return false;
    std::string_view rest = text.substr(sentence.size());
    if (rest.starts_with(". ")) {
        rest.remove_prefix(2);
    } else if (rest.starts_with(' ')) {
        rest.remove_prefix(1);
    } else {
        return false;
    }
    return rest.starts_with("Reason: ") && rest.ends_with('.');
}

// Matches a text that is one of the sentences, with or without the system's
// reason after it.
inline auto IsOneOfSentences(std::vector<std::string> sentences) {
    return ::testing::Truly([sentences = std::move(sentences)](const std::string& text) {
        for (const std::string& sentence : sentences) {
            if (isSentenceWithReason(text, sentence)) return true;
        }
        return false;
    });
}

}  // namespace pole::test
