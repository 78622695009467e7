/*
 * Checks validateInvoiceDesign with tables of small edits to one valid sample design. For each row
 * a new sample is built, a lambda changes it, and the sentence of the std::invalid_argument that
 * validation throws is compared with the expected one; an empty string means the design is
 * accepted. As the whole sentence is compared, a row also fixes which check answers when a design
 * breaks several rules. Rows share no state, but their numbers are worked out from the sample's
 * single item and its page measurements.
 */
#include "Timesheets/InvoiceValidation.h"

#include "InvoiceSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace pole;
using pole::test::comparison;
using pole::test::validInvoiceDesign;

namespace {

// Turns the outcome into text: the refusal's sentence, or an empty string when validation returns
// normally. Only std::invalid_argument is caught, so an exception of another type fails the
// running test instead of passing for a refusal.
std::string fault(const InvoiceDesign& design) {
    try {
        validateInvoiceDesign(design);
        return "";
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

// The description is built from item.id, because the parameter may be empty after the move. Kind,
// price and rules keep the defaults of InvoiceItem, which make a valid item beside the sample's
// own as long as the id is new.
InvoiceItem unitItem(std::string id) {
    InvoiceItem item;
    item.id = std::move(id);
    item.description = "Item " + item.id;
    return item;
}

// The rate of 825 is 8.25%, on the scale where 100'000 is 1000% in the rows below. Base and list
// are stored as given, so that a row can pair them wrongly, such as a taxable base with listed
// items.
InvoiceItem percentageItem(std::string id, std::string base, std::vector<std::string> listed) {
    InvoiceItem item = unitItem(std::move(id));
    item.kind = "percentage";
    item.rateBps = 825;
    item.percentageBase = std::move(base);
    item.percentageItems = std::move(listed);
    return item;
}

// The classic form insists on twelve slots. Rows that need more items or another capacity switch
// to bands first, or the classic form's sentence could answer instead of the limit they are after.
void useBands(InvoiceDesign& d) { d.layout.mode = "bands"; }

// Gives a reference into the design, so that a row can edit the binding in place. A key that is
// not there throws std::logic_error from the row's change, outside the try block in fault, so a
// mistyped key fails the test and cannot look like an expected refusal.
InvoiceBinding& binding(InvoiceDesign& d, const std::string& key) {
    for (auto& b : d.layout.bindings)
        if (b.key == key) return b;
    throw std::logic_error("no binding " + key);
}

InvoiceItem& first(InvoiceDesign& d) { return d.items.front(); }

struct Case {
    const char* what;
    std::function<void(InvoiceDesign&)> change;
    std::string message;  // "" when the design stays valid
};

// Each row starts from a new sample, so an edit cannot reach the next row. The checks are EXPECT
// and not ASSERT, so one failing row does not hide the rows after it.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        InvoiceDesign design = validInvoiceDesign();
        c.change(design);
        // Copied after the change and before validation, so the comparison below shows whether
        // validation altered the design it was given.
        const InvoiceDesign before = design;
        EXPECT_EQ(fault(design), c.message) << c.what;
        if (before == before) {  // NaN is never equal
            EXPECT_EQ(design, before) << c.what;
        }
    }
}

TEST(InvoiceValidation, AcceptsTheSampleDesign) { EXPECT_EQ(fault(validInvoiceDesign()), ""); }

// Limits are tried from both sides, such as 16 and 17 bytes for the job or 32 and 33 variables.
// Date faults have three sentences: one for a malformed or impossible date, one for a year with a
// sign, and one for two good dates in the wrong order. 2024-02-29 is accepted and 2023-02-29 is
// not, since only 2024 is a leap year.
TEST(InvoiceValidation, IdentityFiltersAndVariables) {
    runCases({
        {"no id", [](auto& d) { d.id.clear(); }, "A named design needs 1-100 invoice items."},
        {"blank label", [](auto& d) { d.label = " "; }, "A named design needs 1-100 invoice items."},
        {"81-byte label", [](auto& d) { d.label = std::string(81, 'x'); }, "A named design needs 1-100 invoice items."},
        {"80-byte id", [](auto& d) { d.id = std::string(80, 'x'); }, ""},
        {"no items", [](auto& d) { d.items.clear(); }, "A named design needs 1-100 invoice items."},
        {"100 items in bands",
         [](auto& d) {
             useBands(d);
             // The sample already holds one item, so counting from 1 to 99 gives exactly 100, with
             // ids i1 to i99 that do not clash with the sample's. The next row counts one further.
             for (int i = 1; i < 100; ++i) d.items.push_back(unitItem("i" + std::to_string(i)));
         },
         ""},
        {"101 items",
         [](auto& d) {
             useBands(d);
             for (int i = 1; i < 101; ++i) d.items.push_back(unitItem("i" + std::to_string(i)));
         },
         "A named design needs 1-100 invoice items."},
        {"16-byte job", [](auto& d) { d.job = std::string(16, 'J'); }, ""},
        {"17-byte job", [](auto& d) { d.job = std::string(17, 'J'); },
         "Job Number must be up to 16 characters without control characters."},
        {"job with tab", [](auto& d) { d.job = "J\t1"; },
         "Job Number must be up to 16 characters without control characters."},
        {"equal dates", [](auto& d) { d.from = d.to = "2024-02-29"; }, ""},
        {"only to", [](auto& d) { d.to = "2024-03-01"; }, ""},
        {"reversed",
         [](auto& d) {
             // Both dates are good by themselves, so only their order can be at fault.
             d.from = "2024-03-01";
             d.to = "2024-02-29";
         },
         "Inspection date range is reversed."},
        {"one-digit month", [](auto& d) { d.from = "2024-3-01"; }, "Invalid week ending date."},
        {"no such day", [](auto& d) { d.to = "2023-02-29"; }, "Invalid week ending date."},
        {"negative year", [](auto& d) { d.from = "-001-01-01"; }, "Use YYYY-MM-DD for inspection dates."},
        {"32 variables",
         [](auto& d) {
             for (int i = 0; i < 32; ++i) d.variables.push_back({"v" + std::to_string(i), "1"});
         },
         ""},
        {"33 variables",
         [](auto& d) {
             for (int i = 0; i < 33; ++i) d.variables.push_back({"v" + std::to_string(i), "1"});
         },
         "Use at most 32 named variables."},
        {"variable Sum",
         [](auto& d) {
             // Names are compared without regard to case: Sum is refused because sum is a function
             // in expressions, and a and A count as one name used twice.
             d.variables = {{"Sum", "1"}};
         },
         "Variable names must be unique identifiers and cannot reuse a field/function name."},
        {"variable height",
         [](auto& d) {
             d.variables = {{"height", "1"}};
         },
         "Variable names must be unique identifiers and cannot reuse a field/function name."},
        {"variable a and A",
         [](auto& d) {
             d.variables = {{"a", "1"}, {"A", "2"}};
         },
         "Variable names must be unique identifiers and cannot reuse a field/function name."},
        {"variable 1a",
         [](auto& d) {
             d.variables = {{"1a", "1"}};
         },
         "Variable names must be unique identifiers and cannot reuse a field/function name."},
        {"variable with dash",
         [](auto& d) {
             d.variables = {{"a-b", "1"}};
         },
         "Variable names must be unique identifiers and cannot reuse a field/function name."},
        {"33-byte variable",
         [](auto& d) {
             d.variables = {{std::string(33, 'v'), "1"}};
         },
         "Variable names must be unique identifiers and cannot reuse a field/function name."},
        {"32-byte variable",
         [](auto& d) {
             d.variables = {{"_" + std::string(31, 'v'), "1"}};
         },
         ""},
        {"empty expression",
         [](auto& d) {
             d.variables = {{"a", ""}};
         },
         "Calculation must contain 1-512 characters."},
        {"variables referring forwards",
         [](auto& d) {
             // Total uses Base before it is defined and in another case, so neither the order of
             // the list nor the case of a name matters when references are resolved.
             d.variables = {{"Total", "Base * 2 + count"}, {"base", "sum(height) + avg(boron_count)"}};
         },
         ""},
        {"aggregate of text",
         [](auto& d) {
             d.variables = {{"a", "sum(species)"}};
         },
         "Only numeric fields can be aggregated: species"},
        {"aggregate of unknown",
         [](auto& d) {
             d.variables = {{"a", "max(rods)"}};
         },
         "Unknown invoice field: rods"},
        {"direct field in variable",
         [](auto& d) {
             // Bare height is refused in a variable although sum(height) passes above. A record
             // formula or a branch may read the field directly, as later rows show.
             d.variables = {{"a", "height * 2"}};
         },
         "Unknown variable or unsupported direct field: height"},
        {"self reference",
         [](auto& d) {
             d.variables = {{"Rate", "rate + 1"}};
         },
         "Circular variable reference: rate"},
        {"two-variable cycle",
         [](auto& d) {
             // The list starts with b, yet the sentence names a: going a, b, a is the walk that
             // meets a again. The name is part of the expected text, so a different order of
             // checking would show up here.
             d.variables = {{"b", "a"}, {"a", "b"}};
         },
         "Circular variable reference: a"},
    });
}

// Item ids are compared with case, unlike variable names, so INSPECT may stand beside inspect.
// Identity, price and percentage faults have separate sentences, and which fields are checked
// depends on the kind of the item.
TEST(InvoiceValidation, ItemsPricesAndPercentages) {
    runCases({
        {"ids differing in case", [](auto& d) { d.items.push_back(unitItem("INSPECT")); }, ""},
        {"duplicate id", [](auto& d) { d.items.push_back(unitItem("inspect")); },
         "Each item needs a unique ID, description and price from $0 to $1,000,000."},
        {"blank description", [](auto& d) { first(d).description = "  "; },
         "Each item needs a unique ID, description and price from $0 to $1,000,000."},
        {"181-byte description", [](auto& d) { first(d).description = std::string(181, 'd'); },
         "Each item needs a unique ID, description and price from $0 to $1,000,000."},
        {"180-byte description", [](auto& d) { first(d).description = std::string(180, 'd'); }, ""},
        {"unknown kind", [](auto& d) { first(d).kind = "Unit"; },
         "Each item needs a unique ID, description and price from $0 to $1,000,000."},
        {"fixed at $1,000,000",
         [](auto& d) {
             first(d).kind = "fixed";
             first(d).cents = 100'000'000;
         },
         ""},
        {"fixed one cent more",
         [](auto& d) {
             first(d).kind = "fixed";
             first(d).cents = 100'000'001;
         },
         "Each item needs a price from $0 to $1,000,000."},
        {"negative price", [](auto& d) { first(d).cents = -1; }, "Each item needs a price from $0 to $1,000,000."},
        {"fixed item keeps untested rules",
         [](auto& d) {
             // Such a rule and an unknown reducer are refused on a unit item, as the quantity rows
             // show. On a fixed item both are left unchecked.
             first(d).kind = "fixed";
             first(d).reducer = "nonsense";
             first(d).include = comparison("greater", "species", "x");
         },
         ""},
        {"rate 1000%",
         [](auto& d) {
             // The new item lands at index 1, behind the sample's own. An empty list is right for
             // the taxable base, which leaves the rate as the only thing under test: 100'000
             // passes and 100'001 in the next row does not.
             d.items.push_back(percentageItem("tax", "taxable", {}));
             d.items[1].rateBps = 100'000;
         },
         ""},
        {"rate 1000.01%",
         [](auto& d) {
             d.items.push_back(percentageItem("tax", "taxable", {}));
             d.items[1].rateBps = 100'001;
         },
         "Percentage charges must have a rate from 0% to 1000%."},
        {"negative rate",
         [](auto& d) {
             d.items.push_back(percentageItem("tax", "taxable", {}));
             d.items[1].rateBps = -1;
         },
         "Percentage charges must have a rate from 0% to 1000%."},
        {"unknown base", [](auto& d) { d.items.push_back(percentageItem("tax", "all", {})); },
         "Percentage charges must have a rate from 0% to 1000%."},
        {"percentage price untested",
         [](auto& d) {
             d.items.push_back(percentageItem("tax", "taxable", {}));
             d.items[1].cents = -5;
         },
         ""},
        {"taxable base listing items",
         [](auto& d) { d.items.push_back(percentageItem("tax", "taxable", {"inspect"})); },
         "Default percentage bases cannot list selected items."},
        {"selected base without items", [](auto& d) { d.items.push_back(percentageItem("tax", "selected", {})); },
         "Select at least one earlier invoice item for the percentage base."},
        {"selected earlier item", [](auto& d) { d.items.push_back(percentageItem("tax", "selected", {"inspect"})); },
         ""},
        {"base lists itself", [](auto& d) { d.items.push_back(percentageItem("tax", "selected", {"tax"})); },
         "Percentage bases must refer to distinct earlier invoice items."},
        {"base lists a later item",
         [](auto& d) {
             // The listed item does exist, but behind the percentage item. Only earlier items may
             // be listed, so charges cannot refer to each other in a circle.
             d.items.push_back(percentageItem("tax", "selected", {"later"}));
             d.items.push_back(unitItem("later"));
         },
         "Percentage bases must refer to distinct earlier invoice items."},
        {"base lists one id twice",
         [](auto& d) {
             d.items.push_back(percentageItem("tax", "selected", {"inspect", "inspect"}));
         },
         "Percentage bases must refer to distinct earlier invoice items."},
    });
}

// Rules, reducer, expression and branches are checked on the sample's unit item. An expression may
// read a field directly in a record formula or a branch, but not in a plain formula, so the same
// text passes or fails with the reducer beside it.
TEST(InvoiceValidation, UnitItemQuantities) {
    // Makes the change for a row from a list of fields. The inner lambda holds its own copy of the
    // list, because it runs later, inside runCases, when the parameter is gone.
    const auto sumOf = [](std::vector<std::string> fields) {
        return [fields](InvoiceDesign& d) {
            first(d).reducer = "sum";
            first(d).sumFields = fields;
        };
    };
    // The catalogue has 14 numeric fields, so 17 names must repeat some: the count is checked first.
    const std::vector<std::string> numeric = {
        "boron_count", "superfume_count", "guy_markers", "ground_rods", "reading1", "clearance", "height",
        "original",    "effective",       "decay_this",  "decay_last",  "section",  "vintage",   "resistance_any"};
    // The 14 names and three repeats make 17, one more than the limit. Without the last name,
    // vintage, the list has 16: it passes the count and is refused for the repeated height and
    // section.
    std::vector<std::string> seventeen = numeric;
    seventeen.insert(seventeen.end(), {"height", "section", "vintage"});
    std::vector<std::string> sixteen(seventeen.begin(), seventeen.end() - 1);
    runCases({
        {"bad include", [](auto& d) { first(d).include = comparison("greater", "species", "x"); },
         "Invalid condition for Species"},
        {"bad exclude", [](auto& d) { first(d).exclude.field = "x"; }, "Invalid rule group."},
        {"unknown reducer", [](auto& d) { first(d).reducer = "total"; }, "Unsupported quantity operation."},
        {"sum of nothing", sumOf({}), "Select 1-16 numeric fields to sum."},
        {"sum of every numeric field", sumOf(numeric), ""},
        {"sum of 17 fields", sumOf(seventeen), "Select 1-16 numeric fields to sum."},
        {"sum of 16 with repeats", sumOf(sixteen), "Sum supports distinct numeric fields only."},
        {"sum of species", sumOf({"height", "species"}), "Sum supports distinct numeric fields only."},
        {"sum of one field twice", sumOf({"height", "height"}), "Sum supports distinct numeric fields only."},
        {"sum of unknown field", sumOf({"rods"}), "Unknown invoice field: rods"},
        {"record formula on a field",
         [](auto& d) {
             first(d).reducer = "record-formula";
             first(d).expression = "height * 2";
         },
         ""},
        {"formula on a field",
         [](auto& d) {
             first(d).reducer = "formula";
             first(d).expression = "height * 2";
         },
         "Unknown variable or unsupported direct field: height"},
        {"record formula on an unknown name",
         [](auto& d) {
             first(d).reducer = "record-formula";
             first(d).expression = "rods";
         },
         "Unknown invoice field: rods"},
        {"record formula on a text field",
         [](auto& d) {
             // species is a known field, unlike rods in the row above, but it holds text. The two
             // faults have separate sentences.
             first(d).reducer = "record-formula";
             first(d).expression = "species";
         },
         "Unknown variable or unsupported direct field: species"},
        {"formula on a variable",
         [](auto& d) {
             // RATE finds the variable stored as Rate. Besides variables, a plain formula may use
             // count and aggregates such as sum(height).
             d.variables = {{"Rate", "2"}};
             first(d).reducer = "formula";
             first(d).expression = "RATE * count + sum(height)";
         },
         ""},
        {"formula without text", [](auto& d) { first(d).reducer = "formula"; },
         "Calculation must contain 1-512 characters."},
        {"32 branches",
         [](auto& d) {
             // An empty label and an all group without children are both accepted, so the number
             // of branches is the only thing tested here and in the next row.
             first(d).branches.assign(32, InvoiceBranch{"", InvoiceCondition{"all", {}, {}, {}}, "1"});
         },
         ""},
        {"33 branches",
         [](auto& d) {
             first(d).branches.assign(33, InvoiceBranch{"", InvoiceCondition{"all", {}, {}, {}}, "1"});
         },
         "Use at most 32 branches per item."},
        {"81-byte branch label",
         [](auto& d) {
             first(d).branches = {InvoiceBranch{std::string(81, 'b'), InvoiceCondition{"all", {}, {}, {}}, "1"}};
         },
         "Branch label is too long."},
        {"branch label with line break",
         [](auto& d) {
             first(d).branches = {InvoiceBranch{"a\nb", InvoiceCondition{"all", {}, {}, {}}, "1"}};
         },
         "Branch label is too long."},
        {"branch with bad rule",
         [](auto& d) {
             // A branch rule is held to the same standard as an include rule: height is a number
             // and x is not.
             first(d).branches = {InvoiceBranch{"Tall", comparison("equals", "height", "x"), "1"}};
         },
         "Enter a nonnegative number with at most two decimals."},
        {"branch on a field",
         [](auto& d) {
             first(d).branches = {InvoiceBranch{"Tall", comparison("greater", "height", "50"), "height / 10"}};
         },
         ""},
        {"branch aggregating text",
         [](auto& d) {
             first(d).branches = {InvoiceBranch{"", InvoiceCondition{"all", {}, {}, {}}, "avg(notes)"}};
         },
         "Only numeric fields can be aggregated: notes"},
    });
}

// The sample page is 612 by 792 with twelve rows of 28 from 299, so the rows end at 299 + 12 * 28
// = 635. The total may start there but not at 634.99, and no lower than 752, which is 792 less 40.
TEST(InvoiceValidation, LayoutAndBindings) {
    // Where a box must fit depends on its key. The date lies on the page: at x 462 its right edge
    // touches 612, and 462.5 is refused. The total is measured from its band and line fields from
    // their row, so a y of 5000 or -50 passes there, though a line's y must still be finite. A
    // total 148 high fails, as 645 + 148 is 793.
    runCases({
        {"unknown mode", [](auto& d) { d.layout.mode = "Bands"; }, "Invoice page and row bands do not fit."},
        {"narrow page", [](auto& d) { d.layout.width = 299.99; }, "Invoice page and row bands do not fit."},
        {"wide page", [](auto& d) { d.layout.width = 1440.01; }, "Invoice page and row bands do not fit."},
        {"infinite height", [](auto& d) { d.layout.height = INFINITY; }, "Invoice page and row bands do not fit."},
        {"not-a-number row top", [](auto& d) { d.layout.rowTop = NAN; }, "Invoice page and row bands do not fit."},
        {"rows above 100", [](auto& d) { d.layout.rowTop = 99; }, "Invoice page and row bands do not fit."},
        {"row of 19", [](auto& d) { d.layout.rowHeight = 19; }, "Invoice page and row bands do not fit."},
        {"row of 101", [](auto& d) { d.layout.rowHeight = 101; }, "Invoice page and row bands do not fit."},
        {"total inside the rows", [](auto& d) { d.layout.totalTop = 634.99; },
         "Invoice page and row bands do not fit."},
        {"total right below the rows", [](auto& d) { d.layout.totalTop = 635; }, ""},
        {"total too low", [](auto& d) { d.layout.totalTop = 752.01; }, "Invoice page and row bands do not fit."},
        {"total at the limit",
         [](auto& d) {
             // The band starts at the lowest place allowed, and a box of 40 then ends exactly at
             // 792. The box is set as well, so that its own height cannot spoil the row.
             d.layout.totalTop = 752;
             binding(d, "invoice.total").h = 40;
         },
         ""},
        {"capacity 0",
         [](auto& d) {
             // The twelve-slot rule does not apply in bands mode, so the capacity is held against
             // its own range, which 0 and 41 both miss.
             useBands(d);
             d.layout.capacity = 0;
         },
         "Invoice page and row bands do not fit."},
        {"capacity 41",
         [](auto& d) {
             useBands(d);
             d.layout.capacity = 41;
         },
         "Invoice page and row bands do not fit."},
        {"classic capacity 11", [](auto& d) { d.layout.capacity = 11; },
         "The classic form has only twelve slots. Use a repeating layout for additional items."},
        {"13 classic items",
         [](auto& d) {
             // Twelve more items make 13 with the sample's own. The next row stops one earlier and
             // fills the form exactly.
             for (int i = 1; i < 13; ++i) d.items.push_back(unitItem("i" + std::to_string(i)));
         },
         "The classic form has only twelve slots. Use a repeating layout for additional items."},
        {"12 classic items",
         [](auto& d) {
             for (int i = 1; i < 12; ++i) d.items.push_back(unitItem("i" + std::to_string(i)));
         },
         ""},
        {"bands capacity 11",
         [](auto& d) {
             useBands(d);
             d.layout.capacity = 11;
         },
         ""},
        {"unknown key", [](auto& d) { binding(d, "line.total").key = "line.tax"; },
         "Unknown or duplicate layout binding."},
        {"duplicate key", [](auto& d) { binding(d, "line.total").key = "line.quantity"; },
         "Unknown or duplicate layout binding."},
        {"eight bindings", [](auto& d) { d.layout.bindings.pop_back(); }, "Map all nine invoice output fields."},
        {"right edge on the page edge", [](auto& d) { binding(d, "invoice.date").x = 462; }, ""},
        {"right edge past the page", [](auto& d) { binding(d, "invoice.date").x = 462.5; },
         "A mapped field lies outside the page or has an invalid size."},
        {"negative x", [](auto& d) { binding(d, "invoice.date").x = -1; },
         "A mapped field lies outside the page or has an invalid size."},
        {"negative y", [](auto& d) { binding(d, "invoice.date").y = -1; },
         "A mapped field lies outside the page or has an invalid size."},
        {"bottom past the page", [](auto& d) { binding(d, "invoice.date").y = 779; },
         "A mapped field lies outside the page or has an invalid size."},
        {"total measured from its band", [](auto& d) { binding(d, "invoice.total").y = 5000; }, ""},
        {"total band too low for the box", [](auto& d) { binding(d, "invoice.total").h = 148; },
         "A mapped field lies outside the page or has an invalid size."},
        {"line measured from the rows", [](auto& d) { binding(d, "line.total").y = -50; }, ""},
        {"line y must still be finite", [](auto& d) { binding(d, "line.total").y = NAN; },
         "A mapped field lies outside the page or has an invalid size."},
        {"width 9.9", [](auto& d) { binding(d, "invoice.date").w = 9.9; },
         "A mapped field lies outside the page or has an invalid size."},
        {"height 7.9", [](auto& d) { binding(d, "invoice.date").h = 7.9; },
         "A mapped field lies outside the page or has an invalid size."},
        {"font 5.9", [](auto& d) { binding(d, "invoice.date").font = 5.9; },
         "A mapped field lies outside the page or has an invalid size."},
        {"font 24", [](auto& d) { binding(d, "invoice.date").font = 24; }, ""},
        {"font 24.1", [](auto& d) { binding(d, "invoice.date").font = 24.1; },
         "A mapped field lies outside the page or has an invalid size."},
        {"align justify", [](auto& d) { binding(d, "invoice.date").align = "justify"; },
         "A mapped field lies outside the page or has an invalid size."},
        {"line as tall as its row", [](auto& d) { binding(d, "line.total").h = 28; }, ""},
        {"line taller than its row", [](auto& d) { binding(d, "line.total").h = 28.5; },
         "A line field is taller than its row."},
    });
}

}  // namespace
