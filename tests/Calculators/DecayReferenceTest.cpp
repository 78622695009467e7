/*
 * Exercises the decay table from text to answer. parseDecayReference turns CSV text into cells and
 * a version, or throws with a fixed sentence; lookupDecayReference then picks a value for a
 * circumference and a pair of keys. On top of these, hasDecayReference tells whether an area can
 * be evaluated and decayValueChoices lists the dimensions to offer, and the two must agree. Ranges
 * are in whole inches of circumference, while keys and values are held in tenths once parsed.
 */
#include "Calculators/DecayReference.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::decay {
namespace {

// Has to stay above kFixture, which is built from it: globals of one source file are initialized
// in the order of their definitions.
const std::string kHeader = "table,low,high,a,b,value\n";

// Turns the outcome of parsing into a string, so that accepted and refused texts can be compared
// in one way: an empty result means nothing was thrown. An exception of another type than
// std::runtime_error is not caught here and fails the test.
std::string parseError(const std::string& text) {
    try {
        parseDecayReference(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

struct ParseCase {
    const char* label;
    std::string text;
    std::string error;  // empty: accepted
};

// GoogleTest finds this overload through the argument's namespace and uses it to print a
// parameter, so a failure names the label instead of dumping the object.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class DecayReferenceFile : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DecayReferenceFile, IsAcceptedOrRefusedWithItsSentence) {
    EXPECT_EQ(parseError(GetParam().text), GetParam().error);
}

const std::string kUnavailable = "Decay reference data unavailable.";
const std::string kHeaderError = "Invalid decay reference header.";
const std::string kRowError = "Invalid decay reference row.";
const std::string kValues = "Invalid decay reference values.";

ParseCase row(const char* label, const std::string& line, const std::string& error) {
    return {label, kHeader + line + "\n", error};
}

// The row cases separate shape from content: a wrong number of fields gives the row error, six
// fields with a bad one give the values error. The comma cases fit one rule, that a single comma
// at the end adds no field: "30,20," still counts five fields and is refused, "12," counts six and
// passes, "12,," counts seven and is refused. A duplicate means the same table, range and keys,
// whatever the value; a different high makes another cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecayReferenceFile,
    ::testing::Values(
        ParseCase{"empty text", "", kUnavailable},
        ParseCase{"only comments and blank lines", "# one\n\n#two\r\n\r\n", kUnavailable},
        ParseCase{"header and comments", "# c\n" + kHeader + "# no rows\n\n", kUnavailable},
        ParseCase{"data before the header", "T2,30,40,30,20,12\n" + kHeader, kHeaderError},
        ParseCase{"blank after a comma in the header", "table, low,high,a,b,value\nT2,30,40,30,20,12\n", kHeaderError},
        ParseCase{"header in capitals", "Table,low,high,a,b,value\nT2,30,40,30,20,12\n", kHeaderError},
        ParseCase{"comments and CR LF around",
                  "# c\r\n\r\n" + std::string("table,low,high,a,b,value\r\n") + "# mid\r\nT2,30,40,30,20,12\r\n# end",
                  ""},
        ParseCase{"no line end at the end", kHeader + "T2,30,40,30,20,12", ""},
        row("dash value", "T2,30,40,30,20,-", ""),
        row("whole inches written with a decimal", "T2,12.0,40.0,30,20,12", ""),
        row("keys need not be whole", "T3,30,40,2.5,0,1.5", ""),
        row("one comma after the sixth field", "T2,30,40,30,20,12,", ""),
        row("five fields", "T2,30,40,30,20", kRowError), row("empty last field", "T2,30,40,30,20,", kRowError),
        row("seventh field", "T2,30,40,30,20,12,5", kRowError),
        row("two commas after the sixth field", "T2,30,40,30,20,12,,", kRowError),
        row("low 14.5", "T2,14.5,40,30,20,12", kValues), row("low above high", "T2,20,14,30,20,12", kValues),
        row("low 1201", "T2,1201,1300,30,20,12", kValues), row("lower-case table", "t2,30,40,30,20,12", kValues),
        row("unknown table", "T5,30,40,30,20,12", kValues), row("value --", "T2,30,40,30,20,--", kValues),
        row("empty field other than the last", "T2,,40,30,20,12", kValues),
        row("two decimals", "T2,30,40,2.55,20,12", kValues),
        row("blank before the table", " T2,30,40,30,20,12", kValues),
        row("blank after the value", "T2,30,40,30,20,12 ", kValues),
        ParseCase{"a row repeated", kHeader + "T2,30,40,30,20,12\nT2,30,40,30,20,12\n",
                  "Duplicate decay reference cell."},
        ParseCase{"the same keys with another value", kHeader + "T2,30,40,30,20,12\nT2,30,40,30,20,13\n",
                  "Duplicate decay reference cell."},
        ParseCase{"the same row with another high", kHeader + "T2,30,40,30,20,12\nT2,30,41,30,20,12\n", ""}));

// Shows the units after parsing: low and high stay whole inches, while a, b and value become
// tenths, so 3.5 is stored as 35, 20 as 200 and 12.5 as 125. A dash is kept as a cell without a
// value instead of being dropped, because lookups need it to withdraw a combination.
TEST(DecayReference, ParsesCellsInFileOrder) {
    const DecayReferenceSet set = parseDecayReference(kHeader + "T2,30,40,3.5,20,12.5\nT1E,14,120,0,0,-\n");
    ASSERT_EQ(set.cells.size(), 2u);
    EXPECT_EQ(set.cells[0].table, "T2");
    EXPECT_EQ(set.cells[0].low, 30);
    EXPECT_EQ(set.cells[0].high, 40);
    EXPECT_EQ(set.cells[0].a, 35);
    EXPECT_EQ(set.cells[0].b, 200);
    EXPECT_EQ(set.cells[0].value, 125);
    EXPECT_EQ(set.cells[1].table, "T1E");
    EXPECT_FALSE(set.cells[1].value.has_value());
}

// Computed independently with Python:
//   def fnv1a64(data):
//       h = 0xcbf29ce484222325
//       for b in data: h = ((h ^ b) * 0x100000001b3) % 2**64
//       return h
//   'ZUNO1-%x' % fnv1a64(b'# test cells\ntable,low,high,a,b,value\nT2,30,40,30,20,12\n')
//     -> ZUNO1-ab12e7513ec1504e
//   the same with "cellS" in the comment -> ZUNO1-323bb6521eee70ee
TEST(DecayReference, VersionIsTheFnvHashWhateverTheLineEnding) {
    // The second text differs from the first only in its CR LF line ends and must give the same
    // version. The third changes one letter inside a comment and must give another, so comments
    // count towards the version although they yield no cells.
    const std::string lf = "# test cells\ntable,low,high,a,b,value\nT2,30,40,30,20,12\n";
    const std::string crlf = "# test cells\r\ntable,low,high,a,b,value\r\nT2,30,40,30,20,12\r\n";
    const std::string comment = "# test cellS\ntable,low,high,a,b,value\nT2,30,40,30,20,12\n";
    EXPECT_EQ(parseDecayReference(lf).version, "ZUNO1-ab12e7513ec1504e");
    EXPECT_EQ(parseDecayReference(crlf).version, "ZUNO1-ab12e7513ec1504e");
    EXPECT_EQ(parseDecayReference(comment).version, "ZUNO1-323bb6521eee70ee");
    EXPECT_EQ(parseDecayReference(lf).version, parseDecayReference(lf).version);
}

// At 36 both ranges apply and the larger of 15 and 20 wins; at 31 only the first applies. Both
// ends of a range belong to it, as 30 and 45 show, and 46 lies outside. The keys and the table
// name must match exactly.
TEST(DecayLookup, TakesTheLargestMatchAndADashWithdrawsTheCombination) {
    std::vector<DecayReferenceCell> cells{{"T2", 30, 40, 10, 5, 15}, {"T2", 35, 45, 10, 5, 20}};
    EXPECT_EQ(lookupDecayReference(cells, "T2", 36, 10, 5), 20);
    EXPECT_EQ(lookupDecayReference(cells, "T2", 31, 10, 5), 15);
    EXPECT_EQ(lookupDecayReference(cells, "T2", 30, 10, 5), 15);
    EXPECT_EQ(lookupDecayReference(cells, "T2", 45, 10, 5), 20);
    EXPECT_EQ(lookupDecayReference(cells, "T2", 46, 10, 5), std::nullopt);
    EXPECT_EQ(lookupDecayReference(cells, "T2", 36, 10, 6), std::nullopt);
    EXPECT_EQ(lookupDecayReference(cells, "T4", 36, 10, 5), std::nullopt);

    // Puts the dash cell at the front or at the end of a copy, because the result must not depend
    // on where the dash stands among the cells. A search that stopped at the first value found
    // would pass one arrangement and fail the other.
    auto withDash = [&](bool before) {
        std::vector<DecayReferenceCell> copy = cells;
        const DecayReferenceCell dash{"T2", 36, 36, 10, 5, std::nullopt};
        copy.insert(before ? copy.begin() : copy.end(), dash);
        return copy;
    };
    EXPECT_EQ(lookupDecayReference(withDash(true), "T2", 36, 10, 5), std::nullopt);
    EXPECT_EQ(lookupDecayReference(withDash(false), "T2", 36, 10, 5), std::nullopt);
    // The dash covers 36 only; 37 keeps its value.
    EXPECT_EQ(lookupDecayReference(withDash(false), "T2", 37, 10, 5), 20);

    const DecayReferenceSet set = parseDecayReference(kHeader + "T2,30,40,30,20,12\nT2,35,45,30,20,15\n");
    // The overload that takes a whole set is asked in tenths as well, so the file's 30 and 20 are
    // looked up as 300 and 200. At 38 both rows apply and 15 beats 12, giving 150.
    EXPECT_EQ(lookupDecayReference(set, "T2", 38, 300, 200), 150);  // tenths
    EXPECT_EQ(lookupDecayReference(set, "T2", 32, 300, 200), 120);
    const DecayReferenceSet dashed = parseDecayReference(kHeader + "T2,30,40,30,20,12\nT2,35,45,30,20,-\n");
    // The dash row covers 35 to 45, so at 38 it also cancels the 12 of the overlapping row; at 32
    // it does not apply and 120 stands.
    EXPECT_EQ(lookupDecayReference(dashed, "T2", 38, 300, 200), std::nullopt);
    EXPECT_EQ(lookupDecayReference(dashed, "T2", 32, 300, 200), 120);
}

// Cells built for these tests only; they are not reference values.
const std::string kFixture = kHeader +
                             "T2,30,40,3,2,12\n"
                             "T2,35,45,3,2,15\n"
                             "T2,30,45,4,2,18\n"
                             "T2,30,45,4,3,22\n"
                             "T2,40,45,5,3,-\n"
                             "T2,30,45,5,3,25\n"
                             "T2,30,45,13,2,99\n"
                             "T3,14,120,2,0,30\n"
                             "T3,14,120,2.5,0,28\n"
                             "T3,14,120,7,0,5\n"
                             "T4,30,45,3,2,10\n"
                             "T1D,40,40,0,0,300\n";

TEST(DecayReference, HasAReferenceOnlyWhereTheAreaFitsAndATableDecides) {
    const DecayReferenceSet set = parseDecayReference(kFixture);
    struct Case {
        int original;
        Area area;
        bool expected;
    };
    // A 40-inch pole has a radius of about 6.37 inches, so a depth or shell of 70 tenths does not
    // fit. Heart rot of 10 or 15 passes without a T3 row, but 30 needs one and finds none. The 5
    // by 3 inch pocket is withdrawn at 40 by its dash cell and available at 32, where only the row
    // with 25 applies.
    const std::vector<Case> cases{
        {40, {Kind::ShellRot, 20, 0, 4, 'N'}, true},         {40, {Kind::ShellRot, 20, 0, 3, 'N'}, false},
        {40, {Kind::ShellRot, 70, 0, 4, 'N'}, false},        {40, {Kind::HeartRot, 10, 0, 4, 'N'}, true},
        {40, {Kind::HeartRot, 15, 0, 4, 'N'}, true},         {40, {Kind::HeartRot, 20, 0, 4, 'N'}, true},
        {40, {Kind::HeartRot, 30, 0, 4, 'N'}, false},        {40, {Kind::HeartRot, 70, 0, 4, 'N'}, false},
        {38, {Kind::ExteriorPocket, 30, 20, 4, 'E'}, true},  {40, {Kind::ExteriorPocket, 50, 30, 4, 'E'}, false},
        {32, {Kind::ExteriorPocket, 50, 30, 4, 'E'}, true},  {38, {Kind::ExteriorPocket, 35, 20, 4, 'E'}, false},
        {38, {Kind::ExteriorPocket, 30, 20, 4, 'x'}, false}, {40, {Kind::EnclosedPocket, 30, 20, 4, 'S'}, true},
        {46, {Kind::EnclosedPocket, 30, 20, 4, 'S'}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasDecayReference(c.original, c.area, set), c.expected)
            << c.original << " kind " << static_cast<int>(c.area.kind) << " " << c.area.first << "x" << c.area.second;
    }
    // Shell rot needs no table at all.
    const DecayReferenceSet other = parseDecayReference(kHeader + "T1D,14,120,0,0,300\n");
    EXPECT_TRUE(hasDecayReference(40, {Kind::ShellRot, 20, 0, 2, 'W'}, other));
}

TEST(DecayReference, OffersTheTableValuesThatFitTheOtherDimension) {
    const DecayReferenceSet set = parseDecayReference(kFixture);
    struct Case {
        int original;
        Kind kind;
        int dimension;
        int other;
        std::vector<int> expected;
    };
    // Dimension 0 asks for the first value and 1 for the second; other is the value already chosen
    // for the remaining one, with 0 for none yet. At 40 the usable T2 pairs are 3 by 2, 4 by 2 and
    // 4 by 3 inches, so a width of 30 leaves only the depth 20, and a depth of 30 leaves only the
    // width 40. Originals outside 14 to 120 get no choices.
    const std::vector<Case> cases{
        // The 5-inch width is withdrawn at 40 by its dash cell; 13 inches does not fit.
        {40, Kind::ExteriorPocket, 0, 0, {30, 40}},
        {40, Kind::ExteriorPocket, 0, 30, {40}},
        {40, Kind::ExteriorPocket, 1, 0, {20, 30}},
        {40, Kind::ExteriorPocket, 1, 30, {20}},
        {40, Kind::ExteriorPocket, 1, 40, {20, 30}},
        {32, Kind::ExteriorPocket, 0, 0, {30, 40, 50}},
        {40, Kind::EnclosedPocket, 0, 0, {30}},
        {46, Kind::EnclosedPocket, 0, 0, {}},
        // Heart rot: 1.0 and 1.5 always, 7.0 is past the radius; the other value is ignored.
        {40, Kind::HeartRot, 0, 0, {10, 15, 20, 25}},
        {40, Kind::HeartRot, 0, 99, {10, 15, 20, 25}},
        {40, Kind::HeartRot, 1, 0, {}},
        {40, Kind::ShellRot, 0, 0, {}},
        {40, Kind::ExteriorPocket, 2, 0, {}},
        {13, Kind::HeartRot, 0, 0, {}},
        {121, Kind::ExteriorPocket, 0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decayValueChoices(c.original, c.kind, c.dimension, c.other, set), c.expected)
            << c.original << " kind " << static_cast<int>(c.kind) << " dim " << c.dimension << " other " << c.other;
    }
    // Heart rot offers 1.0 and 1.5 even without any T3 rows.
    const DecayReferenceSet noT3 = parseDecayReference(kHeader + "T2,30,40,3,2,12\n");
    EXPECT_EQ(decayValueChoices(40, Kind::HeartRot, 0, 0, noT3), (std::vector<int>{10, 15}));
}

TEST(DecayReference, OffersOnlyValuesItCanEvaluate) {
    // A heart rot row keyed with a b other than 0 is never looked up, so its
    // shell (2.0 inches here) is not offered either (found by fuzzing).
    const DecayReferenceSet set = parseDecayReference(
        "table,low,high,a,b,value\nT3,30,40,02,04,12\nT2,30,40,30,20.5,-\nT3,30,50,25,0,8.5\nT4,20,70,20,10,3\n"
        "T1D,30,40,10,0,1\nT1E,30,40,10,0,2\n");
    for (const int original : {30, 40, 50}) {
        // Shell rot is left out because it takes no values from a table and so gets no choices.
        for (const Kind kind : {Kind::ExteriorPocket, Kind::EnclosedPocket, Kind::HeartRot}) {
            for (const int choice : decayValueChoices(original, kind, 0, 0, set)) {
                if (kind == Kind::HeartRot) {
                    EXPECT_TRUE(hasDecayReference(original, {kind, choice, 0, 4, 'N'}, set))
                        << original << " " << choice;
                }
                // The second value is asked for with the first one already chosen, since a pair is
                // only usable as a whole: each value may occur in some cell without the two
                // sharing one.
                for (const int second : decayValueChoices(original, kind, 1, choice, set)) {
                    EXPECT_TRUE(hasDecayReference(original, {kind, choice, second, 4, 'N'}, set))
                        << original << " kind " << static_cast<int>(kind) << " " << choice << "x" << second;
                }
            }
        }
    }
    // The other T3 row is no help at 30 either: its shell of 25 inches is far beyond the radius of
    // about 4.8 inches, which leaves the two values that need no row.
    EXPECT_EQ(decayValueChoices(30, Kind::HeartRot, 0, 0, set), (std::vector<int>{10, 15}));
}

// The choices of a table of 16,000 cells of one range, the worst case of a
// search for withdrawn keys per cell, are offered. How long they take grows
// with the cells, once per cell: bench/DecayChoices.cpp measures it.
TEST(DecayReference, OffersChoicesOfALargeTable) {
    std::string text = kHeader;
    // The 160 by 100 rows must have distinct keys, or parsing would stop at a duplicate. The
    // decimal of a repeats every ten steps of b, but b itself then differs: a = 1 gives "1.1,1"
    // and later "1.1,11".
    for (int a = 1; a <= 160; ++a) {
        for (int b = 1; b <= 100; ++b)
            text += "T2,14,120," + std::to_string(a) + "." + std::to_string(b % 10) + "," + std::to_string(b) + ",1\n";
    }
    const DecayReferenceSet set = parseDecayReference(text);
    ASSERT_EQ(set.cells.size(), 16000u);
    const std::vector<int> widths = decayValueChoices(120, Kind::ExteriorPocket, 0, 0, set);
    const std::vector<int> depths = decayValueChoices(120, Kind::ExteriorPocket, 1, 0, set);
    EXPECT_FALSE(widths.empty());
    EXPECT_FALSE(depths.empty());
}

}  // namespace
}  // namespace pole::decay
