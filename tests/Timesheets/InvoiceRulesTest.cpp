/*
 * Checks the field catalogue, the validation of invoice rules and the parsing of the numbers they
 * compare with. A rule is a tree in which groups hold further conditions and comparisons name a
 * field; the helpers build such trees and ruleFault turns the outcome of validateInvoiceRules into
 * a string. A field's kind decides which operators and values it takes, so the accepted and
 * refused cases walk through numbers, flags, sets and text. The last tests fix the limits on size,
 * depth and numbers.
 */
#include "Timesheets/InvoiceFields.h"
#include "Timesheets/InvoiceRules.h"

#include "InvoiceSamples.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pole;
using pole::test::comparison;

namespace {

// Field and value stay empty because validation refuses a group that carries either. Without
// children it makes an empty group, which is valid.
InvoiceCondition group(std::string op, std::vector<InvoiceCondition> children = {}) {
    return InvoiceCondition{std::move(op), {}, {}, std::move(children)};
}

// The message of the rule check, or "" when it passes.
std::string ruleFault(const InvoiceCondition& rule) {
    // Only std::invalid_argument counts as a refusal; another exception passes through and fails
    // the test.
    try {
        validateInvoiceRules(rule);
        return "";
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

TEST(InvoiceFieldCatalog, LooksUpKeysExactly) {
    const auto& catalog = invoiceFieldCatalog();
    ASSERT_EQ(catalog.size(), 36u);
    EXPECT_EQ(catalog.front().key, "methods");
    EXPECT_EQ(catalog.back().key, "transformers");
    EXPECT_EQ(lookupInvoiceField("species").label, "Species");
    EXPECT_EQ(lookupInvoiceField("construction").kind, InvoiceFieldKind::Set);
    EXPECT_EQ(lookupInvoiceField("estimated").kind, InvoiceFieldKind::Flag);
    EXPECT_EQ(lookupInvoiceField("resistance_any").kind, InvoiceFieldKind::Number);
    // resistance_any can be looked up and used in rules, but it is not listed in the catalogue, so
    // code that walks the catalogue does not meet it.
    for (const auto& field : catalog) EXPECT_NE(field.key, "resistance_any");
    // Keys are neither trimmed nor folded to lower case before the lookup, so a capital or a
    // trailing space makes them unknown.
    for (const char* unknown : {"Species", "species ", "", "nope"}) {
        EXPECT_THAT([&] { lookupInvoiceField(unknown); },
                    test::ThrowsWithText<std::invalid_argument>(std::string("Unknown invoice field: ") + unknown))
            << unknown;
    }
    EXPECT_EQ(invoiceOperators(InvoiceFieldKind::Set), (std::vector<std::string>{"present", "missing", "has"}));
    EXPECT_EQ(invoiceOperators(InvoiceFieldKind::Number).size(), 8u);
}

// Empty groups pass, and so do presence tests with an empty value. Text may be up to 512 bytes
// long, numbers may start with the decimal point, and flags take the words true and false.
TEST(InvoiceRules, AcceptsWellFormedRules) {
    const InvoiceCondition rules[] = {
        group("all"),
        group("any"),
        group("none", {comparison("equals", "disposition", "REJECT")}),
        comparison("greater", "height", "12.5"),
        comparison("at-most", "resistance_any", "0"),
        comparison("equals", "estimated", "true"),
        comparison("not-equal", "transformers", "false"),
        comparison("has", "methods", "SOUND"),
        comparison("present", "notes", ""),
        comparison("missing", "section", ""),
        comparison("contains", "notes", std::string(512, 'x')),
        comparison("less", "boron_count", ".5"),
        comparison("equals", "class", "\xC3\xA9"),
    };
    for (const auto& rule : rules) EXPECT_EQ(ruleFault(rule), "") << rule.op << ' ' << rule.field;
}

// An unknown field is reported by its key, but a bad condition by the field's label: methods
// appears as Inspection Method. The operator must match exactly, so "all " with a space is no
// group and is judged as a comparison. A single space is already too much for a presence test, yet
// too little for a text comparison. The last case shows that children are checked too, even after
// a valid one.
TEST(InvoiceRules, RefusesEachFault) {
    const struct {
        InvoiceCondition rule;
        const char* message;
    } cases[] = {
        {InvoiceCondition{"all", "species", "", {}}, "Invalid rule group."},
        {InvoiceCondition{"any", "", "x", {}}, "Invalid rule group."},
        {comparison("equals", "Species", "x"), "Unknown invoice field: Species"},
        {comparison("all ", "species", "x"), "Invalid condition for Species"},
        {comparison("greater", "species", "x"), "Invalid condition for Species"},
        {comparison("contains", "height", "1"), "Invalid condition for Height"},
        {comparison("has", "estimated", "true"), "Invalid condition for Estimated"},
        {comparison("equals", "methods", "x"), "Invalid condition for Inspection Method"},
        {InvoiceCondition{"equals", "species", "x", {group("all")}}, "Invalid condition for Species"},
        {comparison("equals", "species", "a\tb"), "Invalid condition for Species"},
        {comparison("equals", "species", std::string(513, 'x')), "Invalid condition for Species"},
        {comparison("present", "species", " "), "Presence rules have no comparison value."},
        {comparison("missing", "height", "1"), "Presence rules have no comparison value."},
        {comparison("equals", "height", "-1"), "Enter a nonnegative number with at most two decimals."},
        {comparison("equals", "height", "1.234"), "Enter a nonnegative number with at most two decimals."},
        {comparison("equals", "height", "100001"), "Enter a nonnegative number with at most two decimals."},
        {comparison("equals", "height", "."), "Enter a nonnegative number with at most two decimals."},
        {comparison("equals", "height", ""), "Enter a nonnegative number with at most two decimals."},
        {comparison("equals", "height", " 1"), "Enter a nonnegative number with at most two decimals."},
        {comparison("equals", "estimated", "yes"), "Choose true or false."},
        {comparison("equals", "estimated", "TRUE"), "Choose true or false."},
        {comparison("equals", "species", " "), "Enter a comparison value."},
        {comparison("has", "construction", ""), "Enter a comparison value."},
        {group("all", {comparison("equals", "species", "x"), comparison("equals", "estimated", "no")}),
         "Choose true or false."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruleFault(c.rule), c.message) << c.rule.op << ' ' << c.rule.field << " '" << c.rule.value << "'";
    }
}

TEST(InvoiceRules, LimitsConditionsTo128) {
    const InvoiceCondition leaf = comparison("present", "notes", "");
    // The group itself counts as a condition, so 127 comparisons fill the limit of 128 and one
    // more exceeds it.
    InvoiceCondition rule = group("all", std::vector<InvoiceCondition>(127, leaf));
    EXPECT_EQ(ruleFault(rule), "");  // 127 comparisons and their group
    rule.children.push_back(leaf);
    EXPECT_EQ(ruleFault(rule), "A rule may have at most 128 conditions and six levels.");

    // Groups count too: 64 groups of one comparison each, in one group, make 129.
    InvoiceCondition nested = group("any", std::vector<InvoiceCondition>(63, group("all", {leaf})));
    // The 63 inner groups with their comparisons make 126, the outer group 127 and this leaf 128,
    // which is still accepted.
    nested.children.push_back(leaf);
    EXPECT_EQ(ruleFault(nested), "");
    // Swapping the bare leaf for a group around it adds one condition without changing the number
    // of children.
    nested.children.back() = group("all", {leaf});
    EXPECT_EQ(ruleFault(nested), "A rule may have at most 128 conditions and six levels.");
}

TEST(InvoiceRules, LimitsNestingToSixLevelsBelowTheRoot) {
    // Wraps one comparison in the given number of groups. The outermost group is the root at level
    // zero, so six wraps put the comparison at level six, the deepest allowed.
    const auto chain = [](int levels) {
        InvoiceCondition rule = comparison("present", "notes", "");
        // The finished rule becomes the only child of a new group, so the tree grows from the
        // inside out.
        for (int i = 0; i < levels; ++i) rule = group("all", {rule});
        return rule;
    };
    EXPECT_EQ(ruleFault(chain(6)), "");
    EXPECT_EQ(ruleFault(chain(7)), "A rule may have at most 128 conditions and six levels.");
}

// Results are in hundredths, which keeps two decimals exact: 12.5 gives 1250 and .05 gives 5. The
// largest value, 100000, gives 10000000. Text without a digit or with an exponent yields no value
// instead of an exception.
TEST(InvoiceRules, ParsesConditionNumbers) {
    EXPECT_EQ(parseConditionNumber("12.5"), 1250);
    EXPECT_EQ(parseConditionNumber(".05"), 5);
    EXPECT_EQ(parseConditionNumber("100000"), 10000000);
    EXPECT_EQ(parseConditionNumber("."), std::nullopt);
    EXPECT_EQ(parseConditionNumber(""), std::nullopt);
    EXPECT_EQ(parseConditionNumber("1e2"), std::nullopt);
}

}  // namespace
