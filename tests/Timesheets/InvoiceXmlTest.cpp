/*
 * Tests the XML form of an invoice design by writing designs and reading them back. Rich samples
 * must survive the round trip unchanged, and the limits on size, element count and nesting are
 * tried on both sides. For the reader's refusals, a valid document from the writer is altered by
 * text replacement and the exact sentence is compared. Those replacements rely on the writer's
 * spelling, so a change to its attribute order or number format must be followed in the strings
 * here. One test runs xmllint through the shell and fails where that program is not installed.
 */
#include "Timesheets/InvoiceXmlReader.h"
#include "Timesheets/InvoiceXmlWriter.h"

#include "InvoiceSamples.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

using namespace pole;
using pole::test::comparison;
using pole::test::validInvoiceDesign;

namespace {

// The byte limit for a document, 2 * 1024 * 1024. The limit on elements follows from it at one per
// 50 bytes, rounded down: 2'097'152 / 50 gives the 41'943 used below.
constexpr std::size_t kTwoMiB = 2'097'152;

// The reader's sentence; a validation refusal is marked as such.
std::string readFault(const std::string& xml) {
    try {
        readInvoiceDesign(xml);
        return "";
    } catch (const std::invalid_argument& e) {
        // std::invalid_argument is a std::logic_error and not a std::runtime_error, so the two
        // handlers cannot take each other's exceptions. The prefix tells a document that was read
        // and then broke a design rule from one that could not be read.
        return std::string("validation: ") + e.what();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// Changes the first match only, so a text that occurs several times is edited once. A missing text
// throws std::logic_error: if the writer's form changes, the test fails here instead of reading an
// unaltered document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

std::string repeat(const std::string& part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Wraps one comparison in the given number of groups, so the rule is levels + 1 conditions deep.
// The operators alternate from the inside out: chain(2) is an any group holding a none group
// holding the comparison.
InvoiceCondition chain(int levels) {
    InvoiceCondition rule = comparison("equals", "species", "SP");
    for (int i = 0; i < levels; ++i) rule = InvoiceCondition{i % 2 ? "any" : "none", {}, {}, {rule}};
    return rule;
}

// Designs that between them use every member, the awkward characters and the
// limits of the format.
std::vector<InvoiceDesign> corpus() {
    // The writer validates what it is given, so each design here must also be a valid one. The
    // first is the plain sample, the second is crowded with unusual values, and the third is
    // large.
    std::vector<InvoiceDesign> designs;
    designs.push_back(validInvoiceDesign());

    InvoiceDesign full = validInvoiceDesign();
    full.id = "{7F1C2B9A-0000-4000-8000-000000000001}";
    full.label = "Rates & <Fees> \"2024\" 'Q1' \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
    full.revision = 1'000'000;
    full.published = true;
    full.job = "J-17 & <co>";
    full.from = "2024-02-29";
    full.to = "2024-12-31";
    full.layout.mode = "bands";
    // An XML parser turns a bare tab or line break in an attribute into a blank, so these come
    // back only if they were written as character references. The &amp; at the end is plain text
    // in the design: its ampersand has to be escaped, or it would be read as a single &.
    full.layout.background = "sha256:ab\tcd\nline two\r\nend\r \"q\" &amp;";
    // Measurements are written with six decimals. This one uses all six and no more, so it reads
    // back as the same number.
    full.layout.width = 842.123456;
    full.layout.height = 1190.5;
    full.layout.rowTop = 150.000001;
    full.layout.rowHeight = 24.25;
    // Forty rows of 24.25 from 150.000001 end at 1120.000001, just above the total at 1121.5. The
    // total in turn may start no lower than 1190.5 - 40 = 1150.5. Changing one of these numbers
    // can make the design invalid.
    full.layout.capacity = 40;
    full.layout.totalTop = 1121.5;
    full.layout.bindings[5].y = -50.5;  // line fields are measured from the rows
    // White space inside an expression must be kept, and so must the spelling BASE, though it
    // refers to Base.
    full.variables = {{"Base", "sum(height)\t+\n1"}, {"rate_2", "BASE * 2\r\n/ 3"}, {"_x", "count + rate_2"}};
    full.items.front().include = InvoiceCondition{
        "all",
        {},
        {},
        {comparison("equals", "disposition", "REJECT"), comparison("has", "methods", "SOUND & BORE"),
         InvoiceCondition{"any", {}, {}, {comparison("greater", "height", "12.5"), comparison("missing", "notes", "")}},
         comparison("equals", "estimated", "true"), comparison("contains", "notes", "<a \"b\" 'c'>")}};
    full.items.front().exclude = chain(6);
    // The sample has false and true here. The opposite values make a lost or swapped flag show up
    // as a difference.
    full.items.front().taxable = true;
    full.items.front().showZero = false;

    InvoiceItem sum;
    sum.id = "sum";
    sum.description = "Boron rods";
    sum.cents = 250;
    sum.reducer = "sum";
    sum.sumFields = {"boron_count", "resistance_any"};
    full.items.push_back(sum);

    InvoiceItem formula;
    formula.id = "formula";
    formula.description = "Rated work";
    formula.cents = 100'000'000;
    formula.reducer = "formula";
    formula.expression = "rate_2 *\t(1 + count)";
    full.items.push_back(formula);

    InvoiceItem perRecord;
    perRecord.id = "per-record";
    perRecord.description = "Height premium";
    perRecord.reducer = "record-formula";
    perRecord.expression = "height / 10";
    // The no-break space in the label must not become an ordinary blank, and the line break in the
    // expression must stay two characters. The second branch covers an empty label and a group
    // without children.
    perRecord.branches = {{"Tall\xC2\xA0poles", comparison("at-least", "height", "60"), "height\r\n* 2"},
                          {"", InvoiceCondition{"all", {}, {}, {}}, "round(height, 2)"}};
    full.items.push_back(perRecord);

    // What a fixed item stores is not tested, so it may hold anything printable.
    InvoiceItem fixed;
    fixed.id = "fixed";
    fixed.description = "Mobilisation";
    fixed.kind = "fixed";
    fixed.cents = 0;
    fixed.reducer = "tab\there";
    fixed.expression = "\r\n\t";
    fixed.sumFields = {"no such\tfield"};
    fixed.include = InvoiceCondition{"op\n", "field\r", "value\t", {InvoiceCondition{}}};
    fixed.branches = {{"", InvoiceCondition{}, ""}};
    full.items.push_back(fixed);

    InvoiceItem tax;
    tax.id = "tax";
    tax.description = "Sales tax";
    tax.kind = "percentage";
    tax.rateBps = 825;
    // The price of a percentage item is not checked, so a negative number can be used to show that
    // the sign is kept.
    tax.cents = -7;
    full.items.push_back(tax);

    InvoiceItem selected = tax;
    selected.id = "fee";
    selected.description = "Handling";
    selected.rateBps = 100'000;
    selected.percentageBase = "selected";
    // The items stand in the order inspect, sum, fixed, so the list has to keep an order of its
    // own. All three come before this item, as validation demands.
    selected.percentageItems = {"sum", "fixed", "inspect"};
    full.items.push_back(selected);
    designs.push_back(full);

    InvoiceDesign many = validInvoiceDesign();
    many.layout.mode = "bands";
    for (int i = 1; i < 100; ++i) {
        InvoiceItem item = many.items.front();
        item.id = "item-" + std::to_string(i);
        // One group and 127 comparisons make 128 conditions, the most a rule may have. Each such
        // item takes 132 elements, so the document has 16 + 99 * 132 = 13'084, still below the
        // limit of 41'943.
        item.include =
            InvoiceCondition{"all", {}, {}, std::vector<InvoiceCondition>(127, comparison("present", "pole", ""))};
        many.items.push_back(item);
    }
    designs.push_back(many);
    return designs;
}

TEST(InvoiceXml, WrittenDesignsReadBackEqual) {
    pole::test::TempDir dir;
    int index = 0;
    for (const InvoiceDesign& design : corpus()) {
        SCOPED_TRACE(index);
        const std::string xml = writeInvoiceDesign(design);
        EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><VeskInvoice format=\"3\" id="));
        EXPECT_EQ(xml.find('\n'), std::string::npos);  // one line; line breaks only as references
        EXPECT_EQ(xml.find('\t'), std::string::npos);
        const InvoiceDesign back = readInvoiceDesign(xml);
        EXPECT_TRUE(back == design);
        // Writing the result again must give the same bytes, which also catches differences that
        // the comparison of designs would not show.
        EXPECT_EQ(writeInvoiceDesign(back), xml);

        // The index moves on here, after SCOPED_TRACE has taken its value, so each design gets a
        // file numbered like its trace.
        const auto path = dir / ("design-" + std::to_string(index++) + ".xml");
        pole::test::writeFile(path, xml);
        // An independent parser checks that the text is well formed, since a mistake shared by
        // writer and reader would not show in the round trip. The quotes keep a path with blanks
        // together as one shell argument.
        const std::string command = "xmllint --noout '" + path.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

// Pins the spelling itself: the order of attributes, six decimals even for whole numbers, and
// separate end tags on conditions without children. The replacements in the later tests search for
// parts of this text.
TEST(InvoiceXml, WritesTheDocumentForm) {
    InvoiceDesign design = validInvoiceDesign();
    design.layout.bindings[0].x = 12.3456789;  // six decimals are kept
    const std::string xml = writeInvoiceDesign(design);
    EXPECT_NE(xml.find("<Layout mode=\"classic\" background=\"\" width=\"612.000000\" height=\"792.000000\" "
                       "rowTop=\"299.000000\" rowHeight=\"28.000000\" capacity=\"12\" totalTop=\"645.000000\">"
                       "<Binding key=\"invoice.customer\" x=\"12.345679\""),
              std::string::npos);
    EXPECT_NE(xml.find("<Item id=\"inspect\" description=\"Pole inspection\" cents=\"1500\" kind=\"unit\" "
                       "rateBps=\"0\" taxable=\"false\" percentageBase=\"taxable\" showZero=\"true\" "
                       "reducer=\"count\" expression=\"\"><Include><Condition op=\"all\" field=\"\" value=\"\">"
                       "</Condition></Include><Exclude><Condition op=\"any\" field=\"\" value=\"\"></Condition>"
                       "</Exclude></Item></VeskInvoice>"),
              std::string::npos);
    // The rounding is done in the writer: 12.3456789 has become 12.345679 in the text, and the
    // reader returns that number.
    EXPECT_EQ(readInvoiceDesign(xml).layout.bindings[0].x, 12.345679);
}

TEST(InvoiceXml, WriterRefusals) {
    InvoiceDesign design = validInvoiceDesign();
    // Character 1 is not allowed in XML 1.0, not even as a reference, so it cannot be escaped and
    // has to be refused. Tab, line feed and carriage return can be written, as the corpus shows.
    design.layout.background = "a\x01";
    EXPECT_THAT([&] { writeInvoiceDesign(design); }, test::ThrowsWithText("Invalid XML control character."));
    design.layout.background = "\xFF";
    EXPECT_THAT([&] { writeInvoiceDesign(design); }, test::ThrowsWithText("Invalid UTF-8 invoice text."));
    // Designs that pass validation but would not read back.
    const auto unreadable = [](const std::function<void(InvoiceDesign&)>& change) -> std::string {
        InvoiceDesign design = validInvoiceDesign();
        change(design);
        // Catches std::runtime_error only. A refusal by validation is a std::invalid_argument and
        // would escape and fail the test, so the sentences returned here come from the writer's
        // own limits.
        try {
            writeInvoiceDesign(design);
            return "";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    };
    EXPECT_EQ(unreadable([](InvoiceDesign& d) { d.revision = -1; }), "Invalid invoice revision.");
    EXPECT_EQ(unreadable([](InvoiceDesign& d) { d.revision = 1'000'001; }), "Invalid invoice revision.");
    EXPECT_EQ(unreadable([](InvoiceDesign& d) {
                  // A unit item would fail validation for a rule this deep. The rules of a fixed
                  // item are not checked, so the nesting gets as far as the limit on levels.
                  d.items.front().kind = "fixed";
                  d.items.front().include = chain(13);  // 17 levels with root, item and include
              }),
              "");
    EXPECT_EQ(unreadable([](InvoiceDesign& d) {
                  d.items.front().kind = "fixed";
                  // One group more makes 15 conditions and 18 levels, one too many.
                  d.items.front().include = chain(14);
              }),
              "Invoice XML is too complex.");
    // The sample takes 16 elements and each sum field adds one, so this reaches 41'943 exactly,
    // and the next check goes one over. The item counts records, so its sum fields are not checked
    // and may be empty and repeated.
    EXPECT_EQ(unreadable([](InvoiceDesign& d) { d.items.front().sumFields.assign(41'943 - 16, ""); }), "");
    EXPECT_EQ(unreadable([](InvoiceDesign& d) { d.items.front().sumFields.assign(41'943 - 15, ""); }),
              "Invoice XML is too complex.");

    design = validInvoiceDesign();
    // A broken design rule keeps its own exception type when it comes out of the writer.
    design.items.front().kind = "bogus";
    EXPECT_THAT([&] { writeInvoiceDesign(design); },
                test::ThrowsWithText<std::invalid_argument>(
                    "Each item needs a unique ID, description and price from $0 to $1,000,000."));
}

TEST(InvoiceXml, HoldsTwoMebibytesExactly) {
    InvoiceDesign design = validInvoiceDesign();
    // The sample's background is empty, so each plain character put there adds one byte to this
    // size. That lets the test hit the limit exactly.
    const std::size_t base = writeInvoiceDesign(design).size();
    design.layout.background = std::string(kTwoMiB - base, 'b');
    const std::string xml = writeInvoiceDesign(design);
    ASSERT_EQ(xml.size(), kTwoMiB);
    EXPECT_TRUE(readInvoiceDesign(xml) == design);
    // Even a blank after the root counts, because the reader limits the bytes of the whole text.
    EXPECT_EQ(readFault(xml + " "), "Invoice XML is empty or exceeds 2 MB.");

    design.layout.background += 'b';
    EXPECT_THAT([&] { writeInvoiceDesign(design); },
                test::ThrowsWithText("Invoice design exceeds 2 MB; simplify its rules."));
    // Escaping counts: a reference is five bytes where the tab was one.
    design.layout.background = std::string(kTwoMiB - base - 4, 'b') + "\t";
    // The run of b leaves four bytes free, which the escaped tab fills exactly. With three bytes
    // free, the next design comes out one byte too long, so the limit applies to the escaped text
    // and not to the length in memory.
    EXPECT_EQ(writeInvoiceDesign(design).size(), kTwoMiB);
    design.layout.background = std::string(kTwoMiB - base - 3, 'b') + "\t";
    EXPECT_THROW(writeInvoiceDesign(design), std::runtime_error);
}

TEST(InvoiceXml, HoldsTheElementLimits) {
    const std::string xml = writeInvoiceDesign(validInvoiceDesign());  // 16 elements
    const std::string itemEnd = "</Exclude></Item>";
    // Sum fields of a counted item are kept but not tested, so they fill the count.
    const std::string atLimit =
        replaced(xml, itemEnd, "</Exclude>" + repeat("<Sum field=\"x\"/>", 41'943 - 16) + "</Item>");
    // There are 41'927 sum fields beside the 16 elements of the sample. At 16 bytes each they take
    // about 670'000 bytes, so the element limit is reached long before the byte limit.
    EXPECT_EQ(readInvoiceDesign(atLimit).items.front().sumFields.size(), 41'943u - 16u);
    EXPECT_EQ(readFault(replaced(atLimit, "<Sum field=\"x\"/>", "<Sum field=\"x\"/><Sum field=\"x\"/>")),
              "Invoice XML is too complex.");

    // Root, Item and Include hold the rule: 14 nested conditions make 17 levels.
    const auto nestedRule = [&](int conditions) {
        return replaced(xml, "<Include><Condition op=\"all\" field=\"\" value=\"\"></Condition></Include>",
                        "<Include>" + repeat("<Condition op=\"all\" field=\"\" value=\"\">", conditions) +
                            repeat("</Condition>", conditions) + "</Include>");
    };
    // Two limits meet here. Seven nested conditions are valid. Fourteen make 17 levels of
    // elements, which the parser accepts and validation refuses. Fifteen make 18 and already fail
    // in the parser, so the prefix is gone.
    EXPECT_EQ(readFault(nestedRule(7)), "");
    EXPECT_EQ(readFault(nestedRule(14)), "validation: A rule may have at most 128 conditions and six levels.");
    EXPECT_EQ(readFault(nestedRule(15)), "Invoice XML is too complex.");

    const auto wideRule = [&](int comparisons) {
        // The first match is the condition of the include rule, as the exclude rule uses any.
        return replaced(xml, "<Condition op=\"all\" field=\"\" value=\"\"></Condition>",
                        "<Condition op=\"all\" field=\"\" value=\"\">" +
                            repeat("<Condition op=\"present\" field=\"pole\" value=\"\"></Condition>", comparisons) +
                            "</Condition>");
    };
    // The group itself counts, so 127 comparisons make the full 128 conditions and 128 comparisons
    // make one too many.
    EXPECT_EQ(readFault(wideRule(127)), "");
    EXPECT_EQ(readFault(wideRule(128)), "validation: A rule may have at most 128 conditions and six levels.");
}

TEST(InvoiceXml, ParsesTheElementTreeAtItsLimits) {
    // Calls the parser without the reader on top, so names and attributes do not matter and the
    // limits can be tried on tiny elements.
    const auto fault = [](const std::string& xml) -> std::string {
        try {
            parseInvoiceXml(xml, kTwoMiB);
            return "";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    };
    // The root counts as well: 41'942 children make 41'943 elements. Depth below is counted the
    // same way, with the root as the first of 17 levels.
    EXPECT_EQ(fault("<r>" + repeat("<c/>", 41'942) + "</r>"), "");
    EXPECT_EQ(fault("<r>" + repeat("<c/>", 41'943) + "</r>"), "Invoice XML is too complex.");
    EXPECT_EQ(fault(repeat("<e>", 17) + repeat("</e>", 17)), "");
    EXPECT_EQ(fault(repeat("<e>", 18) + repeat("</e>", 18)), "Invoice XML is too complex.");
    // The limit follows the byte limit: 100 bytes allow 2 elements.
    EXPECT_THROW(parseInvoiceXml("<r><c/><c/></r>", 100), std::runtime_error);
    // At one element per 50 bytes, 100 bytes allow two. The root and one child fit, while the
    // second child in the check above is the third element.
    EXPECT_NO_THROW(parseInvoiceXml("<r><c/></r>", 100));
}

// The edit takes the valid document and returns the one to read. The message is the full text from
// readFault, with its prefix when validation refused.
struct ReadCase {
    const char* what;
    std::function<std::string(const std::string&)> edit;
    std::string message;
};

// Returns an edit without applying it. The strings are captured by copy, since the edit runs only
// in the loop at the end of the test, when the parameters are gone.
std::function<std::string(const std::string&)> swap(std::string from, std::string to) {
    return [from, to](const std::string& xml) { return replaced(xml, from, to); };
}

std::function<std::string(const std::string&)> text(std::string document) {
    return [document](const std::string&) { return document; };
}

// These pieces repeat the writer's text for the sample's rules. They must match it byte for byte,
// or the search in replaced fails.
const std::string kItemRules =
    "<Include><Condition op=\"all\" field=\"\" value=\"\"></Condition></Include>"
    "<Exclude><Condition op=\"any\" field=\"\" value=\"\"></Condition></Exclude>";
const std::string kInclude = "<Include><Condition op=\"all\" field=\"\" value=\"\"></Condition></Include>";
const std::string kIncludeCondition = "<Condition op=\"all\" field=\"\" value=\"\"></Condition>";
// Left open after the key, so a case can insert something in front of the first binding or give it
// another attribute.
const std::string kBinding = "<Binding key=\"invoice.customer\"";

// The cases go from the document inwards: well-formed text, root, layout, variables, items,
// conditions, and validation last. Where two faults meet, the expected sentence shows which is
// reported. Of zeta and alpha it is alpha, though zeta is written first, and an unknown attribute
// on a wrongly named root is reported before the name.
TEST(InvoiceXml, ReaderRefusesEachFaultWithItsSentence) {
    const std::string xml = writeInvoiceDesign(validInvoiceDesign());
    // Stops the test if the unedited document is refused, for then no case could show that its own
    // edit caused the refusal.
    ASSERT_EQ(readFault(xml), "");
    // Numbers are taken strictly, without a plus sign, blank, comma or hex form, and format is
    // compared as text, so 03 is refused. A bare tab in an attribute is read as a blank, which is
    // why the last case gets as far as validation and fails there for its blank label.
    const std::vector<ReadCase> cases = {
        // The document
        {"empty", text(""), "Invoice XML is empty or exceeds 2 MB."},
        {"cut short", [](const std::string& x) { return x.substr(0, x.size() - 3); },
         "Cannot read invoice design XML."},
        {"end tag mismatch", swap("</Layout>", "</Layou>"), "Cannot read invoice design XML."},
        {"document type", swap("?>", "?><!DOCTYPE VeskInvoice>"), "Cannot read invoice design XML."},
        {"entity", swap("label=\"New Invoice\"", "label=\"&nbsp;\""), "Cannot read invoice design XML."},
        {"other encoding", swap("utf-8", "utf-16"), "Cannot read invoice design XML."},
        {"nul byte", swap("New Invoice", std::string("New\0Invoice", 11)), "Cannot read invoice design XML."},
        {"not UTF-8", swap("New Invoice", "New \xFF"), "Invalid UTF-8 invoice text."},
        // Hostile documents
        {"entities that would expand to ten million bytes",
         [](const std::string& x) {
             // Each level repeats the one below ten times: a0 has ten characters, a1 a hundred,
             // and a6 ten million. The plain document type above gets the same sentence, so the
             // refusal does not depend on the size.
             std::string declarations = "<!ENTITY a0 \"aaaaaaaaaa\">";
             for (int level = 1; level <= 6; ++level) {
                 declarations += "<!ENTITY a" + std::to_string(level) + " \"" +
                                 repeat("&a" + std::to_string(level - 1) + ";", 10) + "\">";
             }
             // The inner call puts the entities behind the XML declaration, whose ?> is the first
             // in the text. The outer one makes the label refer to the largest entity.
             return replaced(replaced(x, "?>", "?><!DOCTYPE VeskInvoice [" + declarations + "]>"), "New Invoice",
                             "&a6;");
         },
         "Cannot read invoice design XML."},
        {"10000 levels of elements", swap("</Layout>", "</Layout>" + repeat("<n>", 10'000) + repeat("</n>", 10'000)),
         "Invoice XML is too complex."},
        {"an attribute of 1 MiB", swap(" to=\"\"", " to=\"\" note=\"" + std::string(1 << 20, 'x') + "\""),
         "Unsupported invoice attribute: note"},
        {"an overlong UTF-8 form", swap("New Invoice", "New \xC0\xAF"), "Invalid UTF-8 invoice text."},
        {"an encoded surrogate", swap("New Invoice", "New \xED\xA0\x80"), "Invalid UTF-8 invoice text."},
        {"second root", [](const std::string& x) { return x + "<VeskInvoice/>"; }, "Multiple invoice XML roots."},
        {"same local name twice",
         swap(" id=\"design-1\"", " xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" a:id=\"design-1\" b:id=\"x\""),
         "Duplicate XML attribute."},
        // The root
        {"unknown root attributes", swap(" to=\"\"", " to=\"\" zeta=\"1\" alpha=\"2\""),
         "Unsupported invoice attribute: alpha"},
        {"other root with unknown attribute",
         [](const std::string& x) {
             // Both tags have to be renamed, or the document would fail as malformed and its root
             // would not be judged.
             return replaced(replaced(x, "<VeskInvoice format", "<Invoice beta=\"1\" format"), "</VeskInvoice>",
                             "</Invoice>");
         },
         "Unsupported invoice attribute: beta"},
        {"other root",
         [](const std::string& x) {
             return replaced(replaced(x, "<VeskInvoice format", "<Invoice format"), "</VeskInvoice>", "</Invoice>");
         },
         "Unsupported .veskinvoice format or field catalog."},
        {"format 03", swap("format=\"3\"", "format=\"03\""), "Unsupported .veskinvoice format or field catalog."},
        {"format 3 and a blank", swap("format=\"3\"", "format=\"3 \""),
         "Unsupported .veskinvoice format or field catalog."},
        {"format 4", swap("format=\"3\"", "format=\"4\""), "Unsupported .veskinvoice format or field catalog."},
        {"other catalog", swap("inspection-fields-1", "inspection-fields-2"),
         "Unsupported .veskinvoice format or field catalog."},
        {"no format", swap(" format=\"3\"", ""), "Missing invoice design attribute: format"},
        {"no catalog", swap(" catalog=\"inspection-fields-1\"", ""), "Missing invoice design attribute: catalog"},
        {"no id", swap(" id=\"design-1\"", ""), "Missing invoice design attribute: id"},
        {"no to", swap(" to=\"\"", ""), "Missing invoice design attribute: to"},
        {"root text", swap("<Layout ", "x<Layout "), "Unexpected invoice text."},
        {"revision with plus", swap("revision=\"0\"", "revision=\"+1\""), "Invalid invoice integer."},
        {"revision with blank", swap("revision=\"0\"", "revision=\"1 \""), "Invalid invoice integer."},
        {"empty revision", swap("revision=\"0\"", "revision=\"\""), "Invalid invoice integer."},
        {"lone minus", swap("revision=\"0\"", "revision=\"-\""), "Invalid invoice integer."},
        {"decimal revision", swap("revision=\"0\"", "revision=\"1.0\""), "Invalid invoice integer."},
        {"revision past 64 bits", swap("revision=\"0\"", "revision=\"9223372036854775808\""),
         "Invalid invoice integer."},
        {"revision -1", swap("revision=\"0\"", "revision=\"-1\""), "Invalid invoice revision."},
        {"revision 1000001", swap("revision=\"0\"", "revision=\"1000001\""), "Invalid invoice revision."},
        {"flag True", swap("published=\"false\"", "published=\"True\""), "Invalid invoice boolean."},
        {"second layout", swap("</Layout>", "</Layout><Layout/>"), "Unknown invoice design element."},
        {"unknown element", swap("</Layout>", "</Layout><Footer/>"), "Unknown invoice design element."},
        {"no layout",
         [](const std::string& x) { return x.substr(0, x.find("<Layout ")) + x.substr(x.find("</Layout>") + 9); },
         "Missing invoice layout."},
        // The layout
        {"unknown layout attribute", swap(" capacity=\"12\"", " capacity=\"12\" dpi=\"72\""),
         "Unsupported invoice attribute: dpi"},
        {"no width", swap(" width=\"612.000000\"", ""), "Missing invoice design attribute: width"},
        {"infinite width", swap("width=\"612.000000\"", "width=\"inf\""), "Invalid layout measurement."},
        {"width not a number", swap("width=\"612.000000\"", "width=\"nan\""), "Invalid layout measurement."},
        {"width too large for a double", swap("width=\"612.000000\"", "width=\"1e999\""),
         "Invalid layout measurement."},
        {"width with plus exponent", swap("width=\"612.000000\"", "width=\"1e+3\""), "Invalid layout measurement."},
        {"width with plus", swap("width=\"612.000000\"", "width=\"+612\""), "Invalid layout measurement."},
        {"width with blank", swap("width=\"612.000000\"", "width=\" 612\""), "Invalid layout measurement."},
        {"width in hex", swap("width=\"612.000000\"", "width=\"0x264\""), "Invalid layout measurement."},
        {"empty width", swap("width=\"612.000000\"", "width=\"\""), "Invalid layout measurement."},
        {"capacity 0", swap("capacity=\"12\"", "capacity=\"0\""), "Invalid row capacity."},
        {"capacity 41", swap("capacity=\"12\"", "capacity=\"41\""), "Invalid row capacity."},
        {"decimal capacity", swap("capacity=\"12\"", "capacity=\"12.0\""), "Invalid invoice integer."},
        {"layout text", swap(kBinding, "x" + kBinding), "Unexpected invoice text."},
        {"unknown binding attribute", swap(kBinding, "<Binding color=\"red\" key=\"invoice.customer\""),
         "Unsupported invoice attribute: color"},
        {"field in the layout", swap(kBinding, "<Field/>" + kBinding), "Invalid layout binding."},
        {"binding with a child", swap("align=\"left\"/>", "align=\"left\"><b/></Binding>"), "Invalid layout binding."},
        {"binding without align", swap(" align=\"left\"", ""), "Missing invoice design attribute: align"},
        {"binding y not a number", swap("y=\"100.000000\"", "y=\"1O0\""), "Invalid layout measurement."},
        // Variables
        {"variable with a child", swap("</Layout>", "</Layout><Variable name=\"a\" expression=\"1\"><x/></Variable>"),
         "Invalid variable definition."},
        {"unknown variable attribute", swap("</Layout>", "</Layout><Variable name=\"a\" expression=\"1\" unit=\"$\"/>"),
         "Unsupported invoice attribute: unit"},
        {"variable without expression", swap("</Layout>", "</Layout><Variable name=\"a\"/>"),
         "Missing invoice design attribute: expression"},
        // Items
        {"unknown item attribute", swap(" reducer=\"count\"", " reducer=\"count\" price=\"1\""),
         "Unsupported invoice attribute: price"},
        {"item without cents", swap(" cents=\"1500\"", ""), "Missing invoice design attribute: cents"},
        {"item without showZero", swap(" showZero=\"true\"", ""), "Missing invoice design attribute: showZero"},
        {"item without reducer", swap(" reducer=\"count\"", ""), "Missing invoice design attribute: reducer"},
        {"cents with comma", swap("cents=\"1500\"", "cents=\"1,500\""), "Invalid invoice integer."},
        {"rate with plus", swap("rateBps=\"0\"", "rateBps=\"+0\""), "Invalid invoice integer."},
        {"taxable yes", swap("taxable=\"false\"", "taxable=\"yes\""), "Invalid invoice boolean."},
        {"item text", swap("<Include>", "x<Include>"), "Unexpected invoice text."},
        {"item without children", swap("expression=\"\">" + kItemRules + "</Item>", "expression=\"\"/>"),
         "Missing include/exclude rule."},
        {"item without exclude", swap(kItemRules, kInclude + "<Sum field=\"height\"/>"),
         "Missing include/exclude rule."},
        {"include with attribute", swap("<Include>", "<Include mode=\"x\">"), "Invalid item rule."},
        {"include with two conditions", swap(kIncludeCondition, kIncludeCondition + kIncludeCondition),
         "Invalid item rule."},
        {"empty include", swap(kInclude, "<Include/>"), "Invalid item rule."},
        {"two includes", swap(kInclude, kInclude + kInclude), "Duplicate item rule."},
        {"include text", swap("<Include>", "<Include>x"), "Unexpected invoice text."},
        {"unknown item element", swap("</Item>", "<Note/></Item>"), "Unknown item element."},
        {"branch without condition", swap("</Item>", "<Branch label=\"\" expression=\"1\"/></Item>"),
         "Branch needs one condition group."},
        {"branch with two conditions",
         swap("</Item>",
              "<Branch label=\"\" expression=\"1\">" + kIncludeCondition + kIncludeCondition + "</Branch></Item>"),
         "Branch needs one condition group."},
        {"branch without label", swap("</Item>", "<Branch expression=\"1\">" + kIncludeCondition + "</Branch></Item>"),
         "Missing invoice design attribute: label"},
        {"unknown branch attribute",
         swap("</Item>", "<Branch label=\"\" expression=\"1\" rate=\"2\">" + kIncludeCondition + "</Branch></Item>"),
         "Unsupported invoice attribute: rate"},
        {"sum with a child", swap("</Item>", "<Sum field=\"height\"><x/></Sum></Item>"), "Invalid sum field."},
        {"unknown sum attribute", swap("</Item>", "<Sum field=\"height\" of=\"x\"/></Item>"),
         "Unsupported invoice attribute: of"},
        {"sum text", swap("</Item>", "<Sum field=\"height\">x</Sum></Item>"), "Unexpected invoice text."},
        {"percentage item with a child", swap("</Item>", "<PercentageItem id=\"a\"><x/></PercentageItem></Item>"),
         "Invalid percentage base item."},
        {"percentage item without id", swap("</Item>", "<PercentageItem/></Item>"),
         "Missing invoice design attribute: id"},
        // Conditions
        {"rule element of another name", swap(kIncludeCondition, "<Rule/>"), "Invalid rule condition."},
        {"condition text", swap("value=\"\"></Condition></Include>", "value=\"\">x</Condition></Include>"),
         "Invalid rule condition."},
        {"condition without value", swap("op=\"all\" field=\"\" value=\"\"", "op=\"all\" field=\"\""),
         "Missing invoice design attribute: value"},
        {"unknown condition attribute", swap("op=\"all\" field=\"\"", "op=\"all\" kind=\"x\" field=\"\""),
         "Unsupported invoice attribute: kind"},
        // Validation runs last
        {"unknown kind", swap("kind=\"unit\"", "kind=\"bogus\""),
         "validation: Each item needs a unique ID, description and price from $0 to $1,000,000."},
        {"bad rule", swap("op=\"all\" field=\"\" value=\"\">", "op=\"greater\" field=\"species\" value=\"x\">"),
         "validation: Invalid condition for Species"},
        {"tab read as a blank", swap("label=\"New Invoice\"", "label=\"\t\""),
         "validation: A named design needs 1-100 invoice items."},
    };
    // Each edit starts from the same untouched text, so the cases do not build on one another.
    for (const ReadCase& c : cases) {
        EXPECT_EQ(readFault(c.edit(xml)), c.message) << c.what;
    }
}

TEST(InvoiceXml, ReaderAcceptsEquivalentForms) {
    const InvoiceDesign design = validInvoiceDesign();
    const std::string xml = writeInvoiceDesign(design);
    // Formats 1 and 2 give the same design as format 3, which is the one the writer puts out.
    for (const char* format : {"1", "2"}) {
        EXPECT_TRUE(readInvoiceDesign(replaced(xml, "format=\"3\"", std::string("format=\"") + format + "\"")) ==
                    design);
    }
    // Blanks, comments and processing instructions between elements; text in a binding.
    std::string loose = xml;
    for (const char* tag :
         {"<Layout ", "<Binding ", "<Item ", "<Include>", "<Exclude>", "</Layout>", "</VeskInvoice>"}) {
        std::size_t at = 0;
        while ((at = loose.find(tag, at)) != std::string::npos) {
            loose.insert(at, "\r\n\t <!-- note --><?pi x?>");
            // Goes past the inserted text and the first character of the tag. Otherwise the search
            // would find the same tag again and insert without end.
            at += std::strlen("\r\n\t <!-- note --><?pi x?>") + 1;
        }
    }
    // Text inside a binding is ignored, unlike text in a layout, an item or a sum field, which the
    // cases above show being refused.
    loose = replaced(loose, "align=\"left\"/>", "align=\"left\">ignored text</Binding>");
    // A byte order mark, single quotes, a declaration without an encoding and a line break before
    // the root are all accepted.
    loose = replaced(loose, "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "\xEF\xBB\xBF<?xml version='1.0'?>\n");
    EXPECT_TRUE(readInvoiceDesign(loose) == design);
    // Prefixed names are read by their local names.
    const std::string prefixed = replaced(replaced(xml, "<VeskInvoice ", "<v:VeskInvoice xmlns:v=\"urn:x\" "),
                                          "</VeskInvoice>", "</v:VeskInvoice>");
    EXPECT_TRUE(readInvoiceDesign(prefixed) == design);
    // Optional item attributes keep their defaults; measurements in other forms.
    const InvoiceDesign sparse = readInvoiceDesign(
        replaced(replaced(xml, " kind=\"unit\" rateBps=\"0\" taxable=\"false\" percentageBase=\"taxable\"", ""),
                 " expression=\"\"", ""));
    // The values taken out are the ones the sample has anyway, so equality shows that the reader
    // fills in the same defaults.
    EXPECT_TRUE(sparse == design);
    const InvoiceDesign measured = readInvoiceDesign(replaced(
        replaced(replaced(xml, "width=\"612.000000\"", "width=\"1e3\""), "height=\"792.000000\"", "height=\"792.\""),
        "rowHeight=\"28.000000\"", "rowHeight=\"2.8E1\""));
    // An exponent without a plus sign and a number ending in its point are accepted. The values
    // leave the layout valid, which matters because reading includes validation, and they are
    // exact as doubles, so a plain comparison will do.
    EXPECT_EQ(measured.layout.width, 1000.0);
    EXPECT_EQ(measured.layout.height, 792.0);
    EXPECT_EQ(measured.layout.rowHeight, 28.0);
    EXPECT_EQ(readInvoiceDesign(replaced(xml, "revision=\"0\"", "revision=\"1000000\"")).revision, 1'000'000);
}

TEST(InvoiceXml, ConditionsRoundTrip) {
    // Tried without a design around it. The value holds the characters that need escaping, and the
    // groups nest six conditions deep: all, none, then the four of chain(3).
    const InvoiceCondition rule{
        "all",
        {},
        {},
        {comparison("equals", "notes", "a&b<c>\"d\"\te\nf\rg"), InvoiceCondition{"none", {}, {}, {chain(3)}}}};
    const std::string written = writeCondition(rule);
    EXPECT_TRUE(written.ends_with("</Condition></Condition>"));
    // readCondition takes a parsed element and not text, so the written form goes through
    // parseInvoiceXml first.
    EXPECT_TRUE(readCondition(parseInvoiceXml(written, kTwoMiB)) == rule);
}

}  // namespace
