/*
 * Checks that a decay plan survives the trip to its one-line text and back. The exact output of
 * serializeDecayPlan is pinned first, then its texts go through decodeCalculatorInput and are
 * compared with the inputs they came from. After that the decoder alone gets loosely spaced and
 * damaged texts. A damaged text is judged by the message that test::messageOf hands back for the
 * call.
 */
#include "Calculators/DecayPlanText.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pole::decay {
namespace {

TEST(DecayPlanText, WritesOneBlankBetweenPlainIntegers) {
    EXPECT_EQ(serializeDecayPlan({40, false, {{Kind::ShellRot, 25, 0, 2, 'N'}}}), "ZUNO1 40 0 1 0 25 0 2 N");
    EXPECT_EQ(serializeDecayPlan({14, true, {}}), "ZUNO1 14 1 0");
    EXPECT_EQ(
        serializeDecayPlan({120, false, {{Kind::HeartRot, 20, 0, 4, 'N'}, {Kind::EnclosedPocket, 21, 19, 4, 'W'}}}),
        "ZUNO1 120 0 2 3 20 0 4 N 2 21 19 4 W");
}

TEST(DecayPlanText, DecodesWhatItWrote) {
    Input many{77, false, {}};
    // Thirty-two is the largest count the decoder takes, as 33 is refused further down. The
    // formulas vary the fields from area to area: i = 5 gives kind 1, dimensions 186 and 65,
    // coverage 4 and side S.
    for (int i = 0; i < 32; ++i) {
        many.areas.push_back({static_cast<Kind>(i % 4), 1 + 37 * i, (i * 13) % 1201, 1 << (i % 3), "NSEW"[i % 4]});
    }
    const std::vector<Input> inputs{
        {40, false, {{Kind::ShellRot, 25, 0, 2, 'N'}}},
        {14, true, {}},
        {120, true, {{Kind::ExteriorPocket, 1200, 1200, 4, 'E'}, {Kind::EnclosedPocket, 1, 0, 1, 'S'}}},
        {40, false, {{Kind::HeartRot, 10, 0, 4, 'W'}, {Kind::HeartRot, 10, 0, 4, 'W'}}},
        many,
    };
    for (const Input& input : inputs) {
        const std::string text = serializeDecayPlan(input);
        EXPECT_EQ(decodeCalculatorInput(text), input) << text;
    }
}

TEST(DecayPlanText, ReadsWhatAStoredTextMayHold) {
    EXPECT_EQ(decodeCalculatorInput(""), Input{});
    // The expected value stands in parentheses because the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(decodeCalculatorInput("ZUNO1 40 0 0"), (Input{40, false, {}}));
    // Any whitespace separates, and surrounding whitespace is no part of a token.
    EXPECT_EQ(decodeCalculatorInput("\n ZUNO1\t40 1\r\n1 0 25 0 2 N \n"),
              (Input{40, true, {{Kind::ShellRot, 25, 0, 2, 'N'}}}));
    // The areas' dimensions are taken as read; the area check judges them.
    EXPECT_EQ(decodeCalculatorInput("ZUNO1 40 0 1 1 -5 99999 3 x"),
              (Input{40, false, {{Kind::ExteriorPocket, -5, 99999, 3, 'x'}}}));
}

TEST(DecayPlanText, DamagedTextsGiveTheirSentences) {
    const std::string unsupported = "Unsupported or damaged calculator data.";
    const std::string badArea = "Invalid calculator area.";
    const std::string extra = "Unexpected calculator data.";
    // 4294967336 is 2^32 + 40, so a reader that wrapped to 32 bits would take it for a valid 40. A
    // count of 2 followed by one area fails as a bad area, not as a bad count, while tokens left
    // after the announced areas have their own sentence.
    const std::vector<std::pair<std::string, std::string>> cases{
        {" ", unsupported},
        {"ZUNO1", unsupported},
        {"ZUNO1 40 0", unsupported},
        {"zuno1 40 0 0", unsupported},
        {"ZUNO2 40 0 0", unsupported},
        {"ZUNO1 13 0 0", unsupported},
        {"ZUNO1 121 0 0", unsupported},
        {"ZUNO1 40x 0 0", unsupported},
        {"ZUNO1 4294967336 0 0", unsupported},
        {"ZUNO1 40 2 0", unsupported},
        {"ZUNO1 40 -1 0", unsupported},
        {"ZUNO1 40 0 33", unsupported},
        {"ZUNO1 40 0 -1", unsupported},
        {"ZUNO1 40 0 +-1", unsupported},
        {"ZUNO1 40 0 1 4 25 0 2 N", badArea},
        {"ZUNO1 40 0 1 -1 25 0 2 N", badArea},
        {"ZUNO1 40 0 1 0 2.5 0 2 N", badArea},
        {"ZUNO1 40 0 1 0 25 0 2", badArea},
        {"ZUNO1 40 0 1 0 25 0 2 NE", badArea},
        {"ZUNO1 40 0 2 0 25 0 2 N", badArea},
        {"ZUNO1 40 0 1 0 25 0 2 N X", extra},
        {"ZUNO1 40 0 0 0", extra},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(test::messageOf([&] { decodeCalculatorInput(text); }), message) << text;
    }
}

}  // namespace
}  // namespace pole::decay
