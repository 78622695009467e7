/*
 * Tests the two texts made from a decay area, a readable description and a short code, and the
 * joining of codes into one line. Dimensions are stored in tenths of an inch and printed without a
 * trailing zero, so 25 becomes 2.5 and 30 becomes 3.
 */
#include "Calculators/DecayAreaText.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pole::decay {
namespace {

TEST(DecayAreaText, DescribesAndCodesEveryKind) {
    struct Case {
        Area area;
        std::string description;
        std::string code;
    };
    // The two dimensions change meaning with the kind: depth for shell rot, width and depth for an
    // exterior pocket, diameter and sound shell for an enclosed one, sound shell for heart rot.
    // Coverage and side show up in some descriptions but in none of the codes.
    const std::vector<Case> cases{
        {{Kind::ShellRot, 25, 0, 2, 'N'}, "Shell rot: 2.5 deep, Half N", "SR 2.5 in"},
        {{Kind::ShellRot, 25, 0, 1, 'W'}, "Shell rot: 2.5 deep, Quarter W", "SR 2.5 in"},
        // A full ring has no side.
        {{Kind::ShellRot, 30, 0, 4, 'S'}, "Shell rot: 3 deep, Full", "SR 3 in"},
        // Any coverage other than full or half reads as a quarter.
        {{Kind::ShellRot, 5, 0, 3, 'E'}, "Shell rot: 0.5 deep, Quarter E", "SR 0.5 in"},
        {{Kind::ExteriorPocket, 30, 20, 4, 'E'}, "Exterior pocket: 3 wide x 2 deep E", "DP 3 in X 2 in"},
        {{Kind::ExteriorPocket, 21, 5, 4, 'N'}, "Exterior pocket: 2.1 wide x 0.5 deep N", "DP 2.1 in X 0.5 in"},
        {{Kind::EnclosedPocket, 20, 15, 4, 'S'},
         "Enclosed pocket: 2 diameter, shell 1.5 S",
         "EP 2 in VOID 1.5 in SHELL"},
        {{Kind::HeartRot, 20, 0, 4, 'W'}, "Heart rot: 2 shell", "HR 2 in SHELL"},
        {{Kind::HeartRot, 15, 0, 2, 'N'}, "Heart rot: 1.5 shell", "HR 1.5 in SHELL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeDecayArea(c.area), c.description);
        EXPECT_EQ(decayAreaCode(c.area), c.code);
    }
}

TEST(DecayAreaText, JoinsCodesInOrderAndRefusesAnUnknownKind) {
    EXPECT_EQ(joinDecayAreaCodes({}), "");
    EXPECT_EQ(joinDecayAreaCodes({{Kind::ShellRot, 25, 0, 4, 'N'}}), "SR 2.5 in");
    EXPECT_EQ(
        joinDecayAreaCodes(
            {{Kind::ShellRot, 25, 0, 4, 'N'}, {Kind::HeartRot, 20, 0, 4, 'N'}, {Kind::ExteriorPocket, 30, 20, 4, 'E'}}),
        "SR 2.5 in; HR 2 in SHELL; DP 3 in X 2 in");

    // A value outside the four kinds used above. Both text functions must throw for it instead of
    // returning an empty text.
    const Area unknown{static_cast<Kind>(4), 20, 10, 4, 'N'};
    EXPECT_THROW(decayAreaCode(unknown), std::invalid_argument);
    EXPECT_EQ(test::messageOf([&] { decayAreaCode(unknown); }), "Unknown decay type");
    EXPECT_EQ(test::messageOf([&] { describeDecayArea(unknown); }), "Unknown decay type");
    // A valid first area does not rescue the list: one unknown kind makes the whole join throw.
    EXPECT_EQ(test::messageOf([&] {
                  joinDecayAreaCodes({{Kind::ShellRot, 25, 0, 4, 'N'}, unknown});
              }),
              "Unknown decay type");
}

}  // namespace
}  // namespace pole::decay
