/*
 * Tests how a plan of decay areas becomes a remaining circumference and a disposition. An area
 * gets its deduction from geometry for shell rot, from fixed steps for thin heart rot and from
 * table lookup otherwise. The deductions are summed, taken from the original circumference and
 * rounded down; that effective value, the severities and Table 1 then settle the disposition and a
 * capped value. Invented reference sets, parsed once and shared, feed the parameterized cases.
 * Later tests look at single deductions, the choice between rounded and fractional table rows, and
 * the taper of shell rot.
 */
#include "Calculators/DecayEvaluation.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pole::decay {
namespace {

// FIXTURE: invented cells that exercise the lookups and the rounding of the
// keys. They are not reference values and no pole is to be judged by them.
const DecayReferenceSet& fixture() {
    // Parsed at the first call and kept until the program ends, because a Case stores a bare
    // pointer to the set. The keys are rounded towards more decay: pocket widths and depths go up
    // to whole inches (2.1 to 3, 0.1 to 1), while sound shells go down, to whole inches in T4 (1.9
    // to 1) and to half inches in T3 (2.3 to 2, 4.9 to 4.5).
    static const DecayReferenceSet set = parseDecayReference(
        "# fixture for tests, invented values\n"
        "table,low,high,a,b,value\n"
        "T2,40,40,3,1,2.3\n"
        "T2,40,40,4,1,9.9\n"  // found only if a width of 2.1 rounded to 4
        "T2,30,39,3,1,7.7\n"  // another range
        "T4,40,40,3,1,3.1\n"
        "T4,40,40,3,2,9.9\n"  // found only if a shell of 1.9 rounded up
        "T3,40,40,2,0,4.1\n"
        "T3,40,40,2.5,0,9.9\n"  // found only if a shell of 2.3 rounded up
        "T3,40,40,4.5,0,5.2\n"
        "T3,40,40,5.5,0,9.9\n");  // found only if the shell were not capped at 4.5
    return set;
}

// FIXTURE: invented cells whose tenths add up to 17.0 only when summed
// exactly: 4.4 + 11.8 + 0.8 in doubles is 17.000000000000004.
const DecayReferenceSet& tenthsFixture() {
    // An exact sum leaves 40 - 17.0 = 23. The sum in doubles would leave slightly less than 23,
    // which rounds down to 22.
    static const DecayReferenceSet set = parseDecayReference(
        "table,low,high,a,b,value\n"
        "T2,40,40,1,1,4.4\n"
        "T2,40,40,2,1,11.8\n"
        "T2,40,40,3,1,0.8\n");
    return set;
}

// FIXTURE: invented Table-1 values.
const DecayReferenceSet& tableOneFixture() {
    // Both rows cover 40 inches, and the flag in Input picks between them: false reads T1D with
    // 30, true reads T1E with 20.
    static const DecayReferenceSet set = parseDecayReference(
        "table,low,high,a,b,value\n"
        "T1D,40,40,0,0,30\n"
        "T1E,40,40,0,0,20\n");
    return set;
}

// Closes the message list of an evaluated plan when the set has no Table 1 row for the original
// circumference.
const std::string kNoTableOne = "Table 1 comparison unavailable for this original circumference.";
// Stands alone in the message list, because a plan with 0 or 33 areas, or an original of 13 or
// 121, is refused before its areas are described.
const std::string kBadInput = "Enter 1 to 32 areas and a valid original circumference.";

// Depth is in tenths of an inch, so 25 means 2.5. Coverage is 4 for full, 2 for half and 1 for
// quarter. The side counts when duplicates are sought, even for a full ring whose text does not
// show it.
Area shell(int depth, int coverage, char side = 'N') { return {Kind::ShellRot, depth, 0, coverage, side}; }
// The argument is the sound shell that is left, in tenths, so a smaller number means a weaker
// pole.
Area heart(int shell) { return {Kind::HeartRot, shell, 0, 4, 'N'}; }

struct Case {
    const char* label;
    const DecayReferenceSet* set;
    Input input;
    // Messages follow the order of the areas. The duplicate note comes just before the line of the
    // second copy, and the Table 1 note comes last.
    std::vector<std::string> messages;
    // The original less the total, rounded down and not below 0: 40 - 15.71 = 24.29 gives 24,
    // while two rings of 13.82 on a 14-inch pole give 0. Empty when an area fails its check or has
    // no deduction.
    std::optional<int> effective;
    // The effective value after the disposition has been applied. A 1.0 shell leaves 20 of 40,
    // which by itself is not below half, yet its severity lowers this value to 19. A Table 1
    // rejection lowers 30 to 26.
    std::optional<int> capped;
    // DANGER comes from an effective value below half the original or from a severity of 2. REJECT
    // comes from a severity of 1 or from an effective value at or below Table 1: with 30 in the
    // table, 30 is rejected and 31 is not.
    std::string disposition;
    // False when the plan is refused or an area fails its check. Dimensions that merely have no
    // table cell leave it true.
    bool inputsValid = true;
    // One area without a deduction turns this false, whether its check failed or its cell is
    // missing.
    bool allReferenced = true;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Case. It prints the label in failure output where the default would dump the bytes of the
// object.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class DecayEvaluationCases : public ::testing::TestWithParam<Case> {};

// Evaluation goes on past an area that fails its check. With a coverage of 3 beside a heart rot of
// 1.0 shell, the second area still gets its message and still brings DANGER, although no effective
// value can be given.
TEST_P(DecayEvaluationCases, GiveTheirDeductionsEffectiveAndDisposition) {
    const Case& c = GetParam();
    const DecayEvaluation result = evaluateDecayPlan(c.input, *c.set);
    EXPECT_EQ(result.messages, c.messages);
    // Even a deduction printed as -0.00 costs an inch: the quarter rot 2.8 deep takes slightly
    // more than nothing, and 40 less that trace rounds down to 39. At 2.9 deep there is no
    // deduction, so the value is empty.
    EXPECT_EQ(result.effective, c.effective);
    EXPECT_EQ(result.cappedEffective, c.capped);
    // An empty disposition stands both for a plan with no rejection and for one that could not be
    // finished. The two flags below tell these apart.
    EXPECT_EQ(result.disposition, c.disposition);
    EXPECT_EQ(result.inputsValid, c.inputsValid);
    EXPECT_EQ(result.allReferenced, c.allReferenced);
    // The result carries the version of the set it was worked out from, even when the plan is
    // refused.
    EXPECT_EQ(result.referenceVersion, c.set->version);
    // A disposition alone does not make a plan complete: the failed check beside a thin heart rot
    // reports DANGER and still counts as incomplete.
    EXPECT_EQ(isDecayPlanComplete(c.input, *c.set), c.inputsValid && c.allReferenced && c.capped.has_value());
}

// Values for a 40-inch pole (radius about 6.366 inches) unless the label says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecayEvaluationCases,
    ::testing::Values(
        Case{"full shell rot 2.5",
             &fixture(),
             {40, false, {shell(25, 4)}},
             {"Shell rot: 2.5 deep, Full: -15.71 in; ZUNO tapered contour", kNoTableOne},
             24,
             24,
             ""},
        Case{"half shell rot 2.5",
             &fixture(),
             {40, false, {shell(25, 2)}},
             {"Shell rot: 2.5 deep, Half N: -4.30 in; ZUNO tapered contour", kNoTableOne},
             35,
             35,
             ""},
        // The quarter shell rot's deduction rises and falls again with depth:
        // the tapered flanks of a deep, narrow rot lengthen the contour.
        Case{"quarter shell rot 1.0",
             &fixture(),
             {40, false, {shell(10, 1)}},
             {"Shell rot: 1 deep, Quarter N: -0.66 in; ZUNO tapered contour", kNoTableOne},
             39,
             39,
             ""},
        Case{"quarter shell rot 1.3",
             &fixture(),
             {40, false, {shell(13, 1, 'E')}},
             {"Shell rot: 1.3 deep, Quarter E: -0.66 in; ZUNO tapered contour", kNoTableOne},
             39,
             39,
             ""},
        Case{"quarter shell rot 2.5",
             &fixture(),
             {40, false, {shell(25, 1)}},
             {"Shell rot: 2.5 deep, Quarter N: -0.19 in; ZUNO tapered contour", kNoTableOne},
             39,
             39,
             ""},
        Case{"quarter shell rot 2.8",
             &fixture(),
             {40, false, {shell(28, 1)}},
             {"Shell rot: 2.8 deep, Quarter N: -0.00 in; ZUNO tapered contour", kNoTableOne},
             39,
             39,
             ""},
        Case{"quarter shell rot 2.9",
             &fixture(),
             {40, false, {shell(29, 1)}},
             {"Shell rot: 2.9 deep, Quarter N: reference unavailable for these dimensions.", kNoTableOne},
             std::nullopt,
             std::nullopt,
             "",
             true,
             false},
        Case{"quarter shell rot 6.0",
             &fixture(),
             {40, false, {shell(60, 1)}},
             {"Shell rot: 6 deep, Quarter N: reference unavailable for these dimensions.", kNoTableOne},
             std::nullopt,
             std::nullopt,
             "",
             true,
             false},
        Case{"14 inches, quarter shell rot 2.2",
             &fixture(),
             {14, false, {shell(22, 1, 'S')}},
             {"Shell rot: 2.2 deep, Quarter S: reference unavailable for these dimensions.", kNoTableOne},
             std::nullopt,
             std::nullopt,
             "",
             true,
             false},
        Case{"14 inches, half shell rot 2.2: 11 is not below half",
             &fixture(),
             {14, false, {shell(22, 2, 'S')}},
             {"Shell rot: 2.2 deep, Half S: -2.12 in; ZUNO tapered contour", kNoTableOne},
             11,
             11,
             ""},
        Case{"an effective of exactly half is no danger",
             &fixture(),
             {40, false, {shell(31, 4)}},
             {"Shell rot: 3.1 deep, Full: -19.48 in; ZUNO tapered contour", kNoTableOne},
             20,
             20,
             ""},
        Case{"an effective below half is a danger",
             &fixture(),
             {40, false, {shell(32, 4)}},
             {"Shell rot: 3.2 deep, Full: -20.11 in; ZUNO tapered contour", kNoTableOne},
             19,
             19,
             "DANGER"},
        Case{"heart rot, 0.5 shell",
             &fixture(),
             {40, false, {heart(5)}},
             {"Heart rot: 0.5 shell: -20.00 in; ZUNO thin-shell rule", kNoTableOne},
             20,
             19,
             "DANGER"},
        Case{"heart rot, 1.0 shell",
             &fixture(),
             {40, false, {heart(10)}},
             {"Heart rot: 1 shell: -20.00 in; ZUNO thin-shell rule", kNoTableOne},
             20,
             19,
             "DANGER"},
        Case{"heart rot, 1.1 shell",
             &fixture(),
             {40, false, {heart(11)}},
             {"Heart rot: 1.1 shell: -14.00 in; ZUNO thin-shell rule", kNoTableOne},
             26,
             26,
             "REJECT"},
        Case{"heart rot, 1.5 shell",
             &fixture(),
             {40, false, {heart(15)}},
             {"Heart rot: 1.5 shell: -14.00 in; ZUNO thin-shell rule", kNoTableOne},
             26,
             26,
             "REJECT"},
        Case{"heart rot, 1.9 shell",
             &fixture(),
             {40, false, {heart(19)}},
             {"Heart rot: 1.9 shell: -14.00 in; ZUNO thin-shell rule", kNoTableOne},
             26,
             26,
             "REJECT"},
        Case{"14 inches, heart rot 1.5 shell",
             &fixture(),
             {14, false, {heart(15)}},
             {"Heart rot: 1.5 shell: -5.00 in; ZUNO thin-shell rule", kNoTableOne},
             9,
             9,
             "REJECT"},
        Case{"heart rot, 2.0 shell",
             &fixture(),
             {40, false, {heart(20)}},
             {"Heart rot: 2 shell: -4.10 in; RUS T3", kNoTableOne},
             35,
             35,
             ""},
        Case{"heart rot, 2.3 shell looks up 2.0",
             &fixture(),
             {40, false, {heart(23)}},
             {"Heart rot: 2.3 shell: -4.10 in; RUS T3", kNoTableOne},
             35,
             35,
             ""},
        Case{"heart rot, 4.9 shell looks up 4.5",
             &fixture(),
             {40, false, {heart(49)}},
             {"Heart rot: 4.9 shell: -5.20 in; RUS T3", kNoTableOne},
             34,
             34,
             ""},
        Case{"heart rot, 5.5 shell looks up 4.5",
             &fixture(),
             {40, false, {heart(55)}},
             {"Heart rot: 5.5 shell: -5.20 in; RUS T3", kNoTableOne},
             34,
             34,
             ""},
        Case{"heart rot, 3.0 shell has no cell",
             &fixture(),
             {40, false, {heart(30)}},
             {"Heart rot: 3 shell: reference unavailable for these dimensions.", kNoTableOne},
             std::nullopt,
             std::nullopt,
             "",
             true,
             false},
        Case{"exterior pocket 2.1 x 1.0 looks up 3 x 1",
             &fixture(),
             {40, false, {{Kind::ExteriorPocket, 21, 10, 4, 'E'}}},
             {"Exterior pocket: 2.1 wide x 1 deep E: -2.30 in; RUS T2", kNoTableOne},
             37,
             37,
             ""},
        Case{"exterior pocket 2.1 x 0.1 looks up 3 x 1",
             &fixture(),
             {40, false, {{Kind::ExteriorPocket, 21, 1, 4, 'E'}}},
             {"Exterior pocket: 2.1 wide x 0.1 deep E: -2.30 in; RUS T2", kNoTableOne},
             37,
             37,
             ""},
        Case{"36 inches, exterior pocket from another range",
             &fixture(),
             {36, false, {{Kind::ExteriorPocket, 30, 10, 4, 'S'}}},
             {"Exterior pocket: 3 wide x 1 deep S: -7.70 in; RUS T2", kNoTableOne},
             28,
             28,
             ""},
        Case{"enclosed pocket 2.1 with shell 1.9 looks up 3 and 1",
             &fixture(),
             {40, false, {{Kind::EnclosedPocket, 21, 19, 4, 'W'}}},
             {"Enclosed pocket: 2.1 diameter, shell 1.9 W: -3.10 in; RUS T4", kNoTableOne},
             36,
             36,
             ""},
        Case{"enclosed pocket 2.1 with shell 2.0 looks up 3 and 2",
             &fixture(),
             {40, false, {{Kind::EnclosedPocket, 21, 20, 4, 'W'}}},
             {"Enclosed pocket: 2.1 diameter, shell 2 W: -9.90 in; RUS T4", kNoTableOne},
             30,
             30,
             ""},
        Case{"two identical full shell rots",
             &fixture(),
             {40, false, {shell(25, 4), shell(25, 4)}},
             {"Shell rot: 2.5 deep, Full: -15.71 in; ZUNO tapered contour",
              "Duplicate observation: both deductions are retained.",
              "Shell rot: 2.5 deep, Full: -15.71 in; ZUNO tapered contour", kNoTableOne},
             8,
             8,
             "DANGER"},
        Case{"an area failing its check beside a thin heart rot",
             &fixture(),
             {40, false, {shell(25, 3), heart(10)}},
             {"Select Full, Half or Quarter.", "Heart rot: 1 shell: -20.00 in; ZUNO thin-shell rule", kNoTableOne},
             std::nullopt,
             std::nullopt,
             "DANGER",
             false,
             false},
        Case{"a deduction beyond the circumference",
             &fixture(),
             {14, false, {shell(22, 4), shell(22, 4, 'S')}},
             // Not duplicates: the sides differ, even though a full ring has none.
             {"Shell rot: 2.2 deep, Full: -13.82 in; ZUNO tapered contour",
              "Shell rot: 2.2 deep, Full: -13.82 in; ZUNO tapered contour", kNoTableOne},
             0,
             0,
             "DANGER"},
        Case{"tenths that sum to a whole number",
             &tenthsFixture(),
             {40,
              false,
              {{Kind::ExteriorPocket, 10, 10, 4, 'N'},
               {Kind::ExteriorPocket, 20, 10, 4, 'N'},
               {Kind::ExteriorPocket, 30, 10, 4, 'N'}}},
             {"Exterior pocket: 1 wide x 1 deep N: -4.40 in; RUS T2",
              "Exterior pocket: 2 wide x 1 deep N: -11.80 in; RUS T2",
              "Exterior pocket: 3 wide x 1 deep N: -0.80 in; RUS T2", kNoTableOne},
             23,
             23,
             ""},
        Case{"Table 1 at the effective: REJECT",
             &tableOneFixture(),
             {40, false, {shell(15, 4)}},
             {"Shell rot: 1.5 deep, Full: -9.42 in; ZUNO tapered contour"},
             30,
             26,
             "REJECT"},
        Case{"Table 1 below the effective",
             &tableOneFixture(),
             {40, false, {shell(14, 4)}},
             {"Shell rot: 1.4 deep, Full: -8.80 in; ZUNO tapered contour"},
             31,
             31,
             ""},
        Case{"the other Table 1",
             &tableOneFixture(),
             {40, true, {shell(15, 4)}},
             {"Shell rot: 1.5 deep, Full: -9.42 in; ZUNO tapered contour"},
             30,
             30,
             ""},
        Case{"no areas", &fixture(), {40, false, {}}, {kBadInput}, std::nullopt, std::nullopt, "", false, false},
        Case{"33 areas",
             &fixture(),
             {40, false, std::vector<Area>(33, heart(10))},
             {kBadInput},
             std::nullopt,
             std::nullopt,
             "",
             false,
             false},
        Case{"original 121",
             &fixture(),
             {121, false, {heart(10)}},
             {kBadInput},
             std::nullopt,
             std::nullopt,
             "",
             false,
             false},
        Case{"original 13",
             &fixture(),
             {13, false, {heart(10)}},
             {kBadInput},
             std::nullopt,
             std::nullopt,
             "",
             false,
             false}));

TEST(DecayEvaluation, KeepsTheTotalTableOneValueAndRuleOfEachArea) {
    const DecayEvaluation twice = evaluateDecayPlan({40, false, {shell(25, 4), shell(25, 4)}}, fixture());
    // A full ring takes its depth times 2 pi, so two rings of 2.5 take 2 x 15.708 = 31.416 inches.
    // The total is kept unrounded even though the effective value is a whole number.
    EXPECT_NEAR(twice.totalDeduction, 31.4159, 0.0001);
    // This set has no Table 1 rows, and that must give an empty value, not 0, which would read as
    // a real limit.
    EXPECT_EQ(twice.tableOneValue, std::nullopt);
    // The tenths pass unrounded into the sum.
    const DecayEvaluation tenths = evaluateDecayPlan(
        {40, false, {{Kind::ExteriorPocket, 10, 10, 4, 'N'}, {Kind::ExteriorPocket, 20, 10, 4, 'N'}}}, tenthsFixture());
    EXPECT_NEAR(tenths.totalDeduction, 16.2, 1e-12);
    // Table 1 values are held in tenths: the cell 30 comes back as 300, and with the flag set the
    // cell 20 comes back as 200.
    EXPECT_EQ(evaluateDecayPlan({40, false, {shell(15, 4)}}, tableOneFixture()).tableOneValue, 300);
    EXPECT_EQ(evaluateDecayPlan({40, true, {shell(15, 4)}}, tableOneFixture()).tableOneValue, 200);

    struct Rule {
        int original;
        Area area;
        // Empty where no deduction can be given. The rule is named all the same, so the source
        // that had no answer can still be told.
        std::optional<double> inches;
        // Feeds the disposition apart from the inches: 2 for the 1.0 shell, 1 for the 1.5 shell, 0
        // for the other rows here.
        int severity;
        std::string rule;
    };
    // Heart rot changes its rule with the shell. At 40 inches a shell of 1.0 takes 20 and one of
    // 1.5 takes 14 by the thin-shell rule, while a shell of 2.0 is the first to go to the table.
    const std::vector<Rule> rules{
        {40, shell(25, 4), 15.707963267948966, 0, "ZUNO tapered contour"},
        {40, shell(29, 1), std::nullopt, 0, "ZUNO tapered contour"},
        {40, heart(10), 20.0, 2, "ZUNO thin-shell rule"},
        {40, heart(15), 14.0, 1, "ZUNO thin-shell rule"},
        {40, heart(20), 4.1, 0, "RUS T3"},
        {40, heart(30), std::nullopt, 0, "RUS T3"},
        {40, {Kind::ExteriorPocket, 21, 10, 4, 'E'}, 2.3, 0, "RUS T2"},
        {40, {Kind::EnclosedPocket, 21, 19, 4, 'E'}, 3.1, 0, "RUS T4"},
    };
    for (const Rule& r : rules) {
        const DecayDeduction deduction = decayAreaDeduction(r.original, r.area, fixture());
        // ASSERT ends the test on a mismatch, which keeps the dereference below from touching an
        // empty optional.
        ASSERT_EQ(deduction.inches.has_value(), r.inches.has_value()) << r.rule;
        if (r.inches) {
            EXPECT_NEAR(*deduction.inches, *r.inches, 1e-9) << r.rule;
        }
        EXPECT_EQ(deduction.severity, r.severity) << r.rule;
        EXPECT_EQ(deduction.rule, r.rule);
    }
}

// Keys need not be whole inches. Where the table has the row of the rounded
// dimensions, that row decides (the larger deduction for a fractional pocket);
// a row of the area's own fractional keys decides only where the rounded one
// is missing or withdrawn, so that every area the picker offers ends with a value.
TEST(DecayEvaluation, RoundedRowsDecideAndFractionalRowsFillTheGaps) {
    // FIXTURE: invented cells.
    const std::string header = "table,low,high,a,b,value\n";
    // In each pair the fractional row stands first, so a lookup that took the first usable row in
    // text order would give the wrong value.
    const std::string both =
        "T2,40,40,2.1,1,2.5\n"
        "T2,40,40,3,1,4\n"
        "T4,40,40,2.1,1.9,1\n"
        "T4,40,40,3,1,3\n"
        "T3,40,40,2.3,0,3.3\n"
        "T3,40,40,2,0,5.1\n"
        "T3,40,40,4.7,0,2.4\n"
        "T3,40,40,4.5,0,6.6\n";
    const std::string onlyFractional =
        "T2,40,40,2.1,1,2.5\n"
        "T4,40,40,2.1,1.9,1\n"
        "T3,40,40,2.3,0,3.3\n"
        "T3,40,40,4.7,0,2.4\n";
    // A value of "-" marks a row as withdrawn. The row is present but gives no deduction, and the
    // lookup must go on to the fractional row.
    const std::string roundedWithdrawn =
        "T2,40,40,2.1,1,2.5\n"
        "T2,40,40,3,1,-\n"
        "T4,40,40,2.1,1.9,1\n"
        "T4,40,40,3,1,-\n"
        "T3,40,40,2.3,0,3.3\n"
        "T3,40,40,2,0,-\n"
        "T3,40,40,4.7,0,2.4\n"
        "T3,40,40,4.5,0,-\n";
    // One unrelated cell, so that the set has content and still matches none of the four areas
    // below.
    const std::string neither = "T2,40,40,9,9,1\n";

    // Looked up as 3 x 1 first, then under its own keys 2.1 x 1.
    const Area pocket{Kind::ExteriorPocket, 21, 10, 4, 'N'};
    // Looked up as 3 and 1 first, diameter up and shell down, then as 2.1 and 1.9.
    const Area enclosed{Kind::EnclosedPocket, 21, 19, 4, 'N'};
    const Area thinner = heart(23);
    // A shell of 4.7 uses the 4.5 row first; its own 4.7 row lies above the cap on rounded keys
    // but is still tried when the 4.5 row gives nothing.
    const Area beyondCap = heart(47);
    struct Row {
        const char* label;
        // Points at one of the strings above, which therefore have to outlive the rows.
        const std::string* cells;
        std::optional<double> pocket, enclosed, thinner, beyondCap;
    };
    // With both rows present the rounded one wins, for instance 4.0 over 2.5 for the pocket.
    // Removing it and withdrawing it must lead to the same fractional values.
    const std::vector<Row> rows{
        {"both rows", &both, 4.0, 3.0, 5.1, 6.6},
        {"only the fractional row", &onlyFractional, 2.5, 1.0, 3.3, 2.4},
        {"rounded row withdrawn", &roundedWithdrawn, 2.5, 1.0, 3.3, 2.4},
        {"no row", &neither, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The cell strings hold no header line, so it is joined on here before parsing.
        const DecayReferenceSet set = parseDecayReference(header + *row.cells);
        const std::vector<std::pair<Area, std::optional<double>>> areas{
            {pocket, row.pocket}, {enclosed, row.enclosed}, {thinner, row.thinner}, {beyondCap, row.beyondCap}};
        for (const auto& [area, inches] : areas) {
            // The checks sit in one shared loop, so the trace names the area by its tenths, such
            // as 21x10, beside the label of the row.
            SCOPED_TRACE(std::to_string(area.first) + "x" + std::to_string(area.second));
            const std::optional<double> got = decayAreaDeduction(40, area, set).inches;
            ASSERT_EQ(got.has_value(), inches.has_value());
            if (inches) {
                EXPECT_NEAR(*got, *inches, 1e-9);
            }
            // An area the picker accepts is always evaluated to the end.
            if (hasDecayReference(40, area, set)) {
                // Ties the two functions together: what hasDecayReference accepts for a pole of 40
                // inches must not turn up without a deduction in a plan for the same pole.
                EXPECT_TRUE(evaluateDecayPlan({40, false, {area}}, set).allReferenced);
            }
        }
    }
}

TEST(DecayEvaluation, TaperRisesFromTheEndsToAFifthOfTheArc) {
    const std::vector<std::pair<double, double>> cases{
        {0.0, 0.0}, {1.0, 0.0}, {0.1, 0.5}, {0.9, 0.5}, {0.2, 1.0}, {0.5, 1.0}, {0.8, 1.0},
    };
    // Measured from the far end, 0.8 is 1 - 0.8, which in doubles falls slightly short of 0.2, so
    // a small tolerance is allowed.
    for (const auto& [t, weight] : cases) EXPECT_NEAR(shellRotTaper(t), weight, 1e-12) << t;
}

}  // namespace
}  // namespace pole::decay
