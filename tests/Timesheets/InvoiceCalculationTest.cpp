/*
 * Pins down how calculation text is parsed, which texts are refused with which message, and how
 * variable cycles are reported. The parsing tests send text through checkCalculationText, then
 * either print the returned tree with show or take the exception's message through fault, so
 * expectations are plain strings. Nesting, node count and length are tried at the last accepted
 * size and just past it, with repeat building the nested and chained inputs. The remaining tests
 * call the reserved name, unit and cycle checks directly.
 */
#include "Timesheets/InvoiceCalculation.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pole;

namespace {

// A compact picture of a parse tree: numbers in millionths, names, (op a b),
// (neg a) and name[args].
std::string show(const CalculationNode& node) {
    switch (node.kind) {
        case CalculationNode::Number:
            return std::to_string(node.value);
        case CalculationNode::Name:
            return node.text;
        case CalculationNode::Negation:
            return "(neg " + show(node.children[0]) + ")";
        case CalculationNode::Operator:
            return "(" + node.text + " " + show(node.children[0]) + " " + show(node.children[1]) + ")";
        // Other kinds print as a call. Brackets appear even without arguments, so "count()" gives
        // count[] and stays distinct from the plain name count.
        default: {
            std::string out = node.text + "[";
            for (std::size_t i = 0; i < node.children.size(); ++i) out += (i ? "," : "") + show(node.children[i]);
            return out + "]";
        }
    }
}

// Gives the refusal message, or "" when the text is accepted. Another exception type is not caught
// here and fails the test that called it.
std::string fault(const std::string& text) {
    try {
        checkCalculationText(text);
        return "";
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

std::string repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// Binary operators of equal rank group to the left, so 8/2/2 is (8/2)/2, and a sign binds tighter
// than "*". A leading plus and parentheses leave no node of their own, and names come out in lower
// case. Numbers are held in millionths: 1.5 becomes 1500000, and 0.000001 is the smallest step, 1.
TEST(InvoiceCalculation, ParsesPrecedenceAndAssociativity) {
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"2+3*4", "(+ 2000000 (* 3000000 4000000))"},
        {"8/2/2", "(/ (/ 8000000 2000000) 2000000)"},
        {"a-b-c", "(- (- a b) c)"},
        {"--5", "(neg (neg 5000000))"},
        {"+5", "5000000"},
        {"-a*b", "(* (neg a) b)"},
        {"(1+2)*3", "(* (+ 1000000 2000000) 3000000)"},
        {" \t1.5 \r\n", "1500000"},
        {"5.", "5000000"},
        {".25", "250000"},
        {"0.000001", "1"},
        {"1000000000", "1000000000000000"},
        {"SUM(Boron_Count)", "sum[boron_count]"},
        {"round ( x , 2 )", "round[x,2000000]"},
        {"count()", "count[]"},
        {"count", "count"},
        {"min(a, b)", "min[a,b]"},
        {"_x1", "_x1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(checkCalculationText(c.text).root), c.tree) << c.text;
    }
}

TEST(InvoiceCalculation, CollectsNamesAndAggregates) {
    // A field inside an aggregate goes to aggregates and not to names. With two arguments max is
    // an ordinary function, so b and c count as names, while MIN with one argument is an aggregate
    // and its field is stored as height. A bare count is a name.
    const CalculationCheck check = checkCalculationText("a + sum(boron_count) + max(b, c) + MIN(Height) + count");
    EXPECT_EQ(check.names, (std::set<std::string>{"a", "b", "c", "count"}));
    EXPECT_EQ(check.aggregates, (std::set<std::string>{"boron_count", "height"}));
    EXPECT_TRUE(checkCalculationText("avg(x) * round(y)").names == std::set<std::string>{"y"});
}

// The whole message is compared, so changing its wording breaks a case. Function names are
// reported in lower case even when typed otherwise, as SUM and Total show. One above a billion and
// a half above it are refused with different messages.
TEST(InvoiceCalculation, RefusesEachFault) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Calculation must contain 1-512 characters."},
        {std::string(513, '1'), "Calculation must contain 1-512 characters."},
        {"   ", "Expected a number, field, variable or parenthesis in calculation."},
        {"1+", "Expected a number, field, variable or parenthesis in calculation."},
        {"*2", "Expected a number, field, variable or parenthesis in calculation."},
        {"a+\xC3\xA9", "Expected a number, field, variable or parenthesis in calculation."},
        {"5 7", "Unexpected character in calculation."},
        {"a\xC3\xA9", "Unexpected character in calculation."},
        {"1)", "Unexpected character in calculation."},
        {"1.2.3", "Unexpected character in calculation."},
        {"(1+2", "Missing closing parenthesis."},
        {"round(1,2", "Missing function closing parenthesis."},
        {"abs(1 2)", "Missing function closing parenthesis."},
        {"1000000001", "Number is too large."},
        {"99999999999999999999", "Number is too large."},
        {"0.0000001", "Use at most six decimal places."},
        {".", "Enter a number after the decimal point."},
        {"1+.", "Enter a number after the decimal point."},
        {"1000000000.5", "Calculation exceeds one billion units."},
        {"count(x)", "Unknown calculation function or wrong argument count: count"},
        {"SUM(a, b)", "Unknown calculation function or wrong argument count: sum"},
        {"abs()", "Unknown calculation function or wrong argument count: abs"},
        {"round(1,2,3)", "Unknown calculation function or wrong argument count: round"},
        {"Total(1)", "Unknown calculation function or wrong argument count: total"},
        {"sum(2)", "Aggregate functions require a numeric field name."},
        {"avg(a+b)", "Aggregate functions require a numeric field name."},
        {"max((a))", ""},  // parentheses add no node: the argument is still a name
        {"min(-a)", "Aggregate functions require a numeric field name."},
        {"sum(count())", "Aggregate functions require a numeric field name."},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the raw bytes some of these texts hold, which keeps a failure
        // readable.
        EXPECT_EQ(fault(c.text), c.message) << testing::PrintToString(c.text);
    }
    // Leading spaces count towards the length: 511 of them and one digit make exactly the 512
    // characters allowed.
    EXPECT_EQ(fault(std::string(511, ' ') + "1"), "");
}

// Parentheses, signs and function calls each use up a level, although parentheses add no node to
// the tree. Each is tried alone at 24 and 25.
TEST(InvoiceCalculation, LimitsNestingTo24Levels) {
    EXPECT_EQ(fault(repeat("(", 24) + "1" + repeat(")", 24)), "");
    EXPECT_EQ(fault(repeat("(", 25) + "1" + repeat(")", 25)), "Calculation nesting is too deep.");
    EXPECT_EQ(fault(repeat("-", 24) + "1"), "");
    EXPECT_EQ(fault(repeat("-", 25) + "1"), "Calculation nesting is too deep.");
    EXPECT_EQ(fault(repeat("abs(", 24) + "1" + repeat(")", 24)), "");
    EXPECT_EQ(fault(repeat("abs(", 25) + "1" + repeat(")", 25)), "Calculation nesting is too deep.");
}

// Each "+1" adds two nodes, the operator and the number, so a chain of n additions has 1 + 2n
// nodes. That is always odd; the leading minus adds one more and so reaches the limit of 256
// exactly.
TEST(InvoiceCalculation, LimitsTreesTo256Nodes) {
    EXPECT_EQ(fault("1" + repeat("+1", 127)), "");                             // 255 nodes
    EXPECT_EQ(fault("1" + repeat("+1", 128)), "Calculation is too complex.");  // 257 nodes
    EXPECT_EQ(fault("-1" + repeat("+1", 127)), "");                            // 256 nodes
    // The final "+-1" adds an operator, a negation and a number, taking 256 nodes to 259.
    EXPECT_EQ(fault("-1" + repeat("+1", 127) + "+-1"), "Calculation is too complex.");
}

TEST(InvoiceCalculation, KnowsReservedNames) {
    for (const char* name : {"count", "sum", "avg", "min", "max", "abs", "round", "floor", "ceil", "height", "species",
                             "resistance_any"}) {
        EXPECT_TRUE(isInvoiceReservedName(name)) << name;
    }
    // The lookup is case-sensitive: "sum" is reserved but "Sum" is not, so a caller with
    // mixed-case input must lower it first.
    for (const char* name : {"total", "Sum", "rate", ""}) EXPECT_FALSE(isInvoiceReservedName(name)) << name;
}

// Units are millionths, so one billion is 10^15. The bound is inclusive on both sides, and an
// accepted value is returned unchanged.
TEST(InvoiceCalculation, CheckUnitsAtOneBillion) {
    EXPECT_EQ(checkCalculationUnits(1'000'000'000'000'000), 1'000'000'000'000'000);
    EXPECT_EQ(checkCalculationUnits(-1'000'000'000'000'000), -1'000'000'000'000'000);
    EXPECT_THROW(checkCalculationUnits(1'000'000'000'000'001), std::invalid_argument);
    EXPECT_THROW(checkCalculationUnits(-1'000'000'000'000'001), std::invalid_argument);
}

TEST(InvoiceCalculation, RefusesVariableCycles) {
    using Refs = std::map<std::string, std::set<std::string>>;
    // Turns the outcome into a message, or "" when there is no cycle. The result of orderVariables
    // is dropped, so these cases check the refusal and not the order.
    const auto cycle = [](const std::set<std::string>& names, const Refs& refs) -> std::string {
        try {
            orderVariables(names, refs);
            return "";
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
    };
    // References to names outside the first set, here height and count, are not followed as
    // variables and cause no fault.
    EXPECT_EQ(cycle({"a", "b", "c"}, Refs{{"a", {"b", "height"}}, {"b", {"c"}}, {"c", {"count"}}}), "");
    EXPECT_EQ(cycle({"a"}, Refs{{"a", {"a"}}}), "Circular variable reference: a");
    EXPECT_EQ(cycle({"a", "b"}, Refs{{"a", {"b"}}, {"b", {"a"}}}), "Circular variable reference: a");
    // Here x takes no part in the cycle and is not blamed. In both two-variable cycles the message
    // names the member that sorts first.
    EXPECT_EQ(cycle({"x", "b", "c"}, Refs{{"x", {}}, {"b", {"c"}}, {"c", {"b"}}}), "Circular variable reference: b");
    // A diamond is no cycle.
    EXPECT_EQ(cycle({"a", "b", "c", "d"}, Refs{{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d"}}, {"d", {}}}), "");
}

}  // namespace
