/*
 * Tests the construction choice both as an in-memory entry and as a stored record. An entry holds
 * either a short ordered list of codes or one manual text, and add and setManual switch between
 * the two. The apply method checks the entry and writes it to an Inspection as a set plus text
 * fields for mode and order, from which readConstructionSelection rebuilds it. Refused input
 * throws std::invalid_argument and leaves its target as it was.
 */
#include "Calculators/ConstructionEntry.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pole;
using Codes = std::vector<std::string>;

namespace {

const char* kManualMessage = "Use up to 15 letters, numbers, spaces, periods, or dashes.";

TEST(ConstructionEntry, AddKeepsAtMostThreeDistinctCodes) {
    ConstructionEntry entry;
    for (const char* code : {"A1", "B2", "A1"}) entry.add(code);
    EXPECT_EQ(entry.codes, (Codes{"A1", "B2"}));
    EXPECT_EQ(entry.displayText(), "A1, B2");
    entry.add("C3");
    // With three codes present a new one takes the last place, so A4 pushes out C3 while A1 and B2
    // stay.
    entry.add("A4");
    EXPECT_EQ(entry.codes, (Codes{"A1", "B2", "A4"}));
    entry.add("");
    EXPECT_EQ(entry.codes, (Codes{"A1", "B2", "A4"}));
}

TEST(ConstructionEntry, ManualAndCodesReplaceEachOther) {
    ConstructionEntry entry;
    entry.add("A1");
    entry.setManual("H-FRAME 2.5");
    EXPECT_TRUE(entry.manual);
    EXPECT_TRUE(entry.codes.empty());
    EXPECT_EQ(entry.displayText(), "H-FRAME 2.5");
    // Adding an empty code must not end manual mode; a real code does, and clears the manual text
    // with it.
    entry.add("");
    EXPECT_TRUE(entry.manual);
    entry.add("A1");
    EXPECT_FALSE(entry.manual);
    EXPECT_EQ(entry.manualText, "");
    EXPECT_EQ(entry.codes, (Codes{"A1"}));
}

TEST(ConstructionEntry, SetManualRefusesBadTextAndKeepsTheEntry) {
    // The texts fail by length (16 letters), a slash, a two-byte UTF-8 letter and a tab.
    for (const std::string text : {"ABCDEFGHIJKLMNOP", "A/B", "caf\xC3\xA9", "tab\t"}) {
        ConstructionEntry entry;
        entry.add("A1");
        EXPECT_THAT([&] { entry.setManual(text); }, test::ThrowsWithText<std::invalid_argument>(kManualMessage))
            << text;
        EXPECT_FALSE(entry.manual);
        EXPECT_EQ(entry.codes, (Codes{"A1"}));
    }
    ConstructionEntry entry;
    EXPECT_NO_THROW(entry.setManual("ABCDEFGHIJKLMNO"));
}

TEST(ConstructionEntry, ApplyWritesTheRecordAndReadsBack) {
    Inspection record;
    // A leftover field that apply must remove, not merely leave beside the ones it writes.
    record.fields["construction_extra"] = "old";
    ConstructionEntry entry;
    for (const char* code : {"C3", "A1"}) entry.add(code);
    entry.apply(record);
    // The set sorts its codes, so the chosen order C3, A1 is lost here and has to come back from
    // construction_order.
    EXPECT_EQ(record.constructionCodes, (std::set<std::string>{"A1", "C3"}));
    EXPECT_EQ(record.fields.at("construction_mode"), "codes");
    EXPECT_EQ(record.fields.at("construction_order"), "C3, A1");
    EXPECT_EQ(record.fields.at("construction_manual"), "");
    EXPECT_EQ(record.fields.count("construction_extra"), 0u);
    EXPECT_EQ(readConstructionSelection(record).codes, (Codes{"C3", "A1"}));

    ConstructionEntry manual;
    // An empty manual text is still a manual choice. The mode field carries that, since the codes
    // and the text are both empty.
    manual.setManual("");
    manual.apply(record);
    EXPECT_TRUE(record.constructionCodes.empty());
    EXPECT_EQ(record.fields.at("construction_mode"), "manual");
    EXPECT_EQ(record.fields.at("construction_order"), "");
    const ConstructionEntry back = readConstructionSelection(record);
    EXPECT_TRUE(back.manual);
    EXPECT_EQ(back.displayText(), "");

    ConstructionEntry none;
    none.apply(record);
    EXPECT_EQ(record.fields.at("construction_mode"), "codes");
    const ConstructionEntry empty = readConstructionSelection(record);
    EXPECT_FALSE(empty.manual);
    EXPECT_TRUE(empty.codes.empty());
}

TEST(ConstructionEntry, ApplyRefusesFourCodesAndLeavesTheRecord) {
    Inspection record;
    // Reading does not cut the list to three, so a record with four codes loads whole and the
    // limit is enforced by apply.
    record.constructionCodes = {"A1", "B2", "C3", "D4"};
    ConstructionEntry entry = readConstructionSelection(record);
    EXPECT_EQ(entry.codes.size(), 4u);
    const Inspection before = record;
    EXPECT_THAT([&] { entry.apply(record); },
                test::ThrowsWithText<std::invalid_argument>("Select at most three construction codes."));
    EXPECT_EQ(record.fields, before.fields);
    EXPECT_EQ(record.constructionCodes, before.constructionCodes);
    // Adding to an overfull list first cuts it back: of four codes the first two stay and E5
    // becomes the third.
    entry.add("E5");
    EXPECT_EQ(entry.codes, (Codes{"A1", "B2", "E5"}));

    // The members are public and can be set without setManual, so apply has to check the text
    // again; this one has 26 characters.
    ConstructionEntry badManual;
    badManual.manual = true;
    badManual.manualText = "way too long for the field";
    EXPECT_THROW(badManual.apply(record), std::invalid_argument);
    EXPECT_EQ(record.fields, before.fields);
}

// The record keeps codes in comma-separated lists trimmed when read: a code
// with a comma, or with blanks at its ends, would come back as other codes.
TEST(ConstructionEntry, ApplyRefusesCodesThatWouldNotReadBack) {
    for (const std::string code : {"A1,B2", "A1 ", " A1", "A1\t", ","}) {
        Inspection record;
        ConstructionEntry stored;
        stored.add("C3");
        stored.apply(record);
        const Inspection before = record;
        ConstructionEntry entry = stored;
        // The code goes in unchecked here; the refusal comes from apply.
        entry.add(code);
        EXPECT_THAT([&] { entry.apply(record); },
                    test::ThrowsWithText<std::invalid_argument>(
                        "Construction codes cannot contain commas or begin or end with spaces."))
            << code;
        EXPECT_EQ(record.fields, before.fields);
        EXPECT_EQ(record.constructionCodes, before.constructionCodes);
    }
    Inspection record;
    ConstructionEntry inner;
    inner.add("H FRAME.2-b");
    inner.apply(record);
    EXPECT_EQ(readConstructionSelection(record).codes, (Codes{"H FRAME.2-b"}));
}

// The code set decides which codes count, the order text how they are arranged. With the set A1,
// B2, C3 and the order "B2, A1, X9", X9 is dropped and C3, absent from the order, follows at the
// end.
struct ReadCase {
    const char* name;
    std::map<std::string, std::string> fields;
    std::set<std::string> codes;
    Codes expectedCodes;
    bool expectedManual;
    std::string expectedText;
};

TEST(ReadConstructionSelection, Table) {
    // The mode must match exactly, so "Manual" falls back to codes. With no mode and an empty set,
    // order text is taken as manual text with its blanks untrimmed.
    const ReadCase cases[] = {
        {"order then set",
         {{"construction_mode", "codes"}, {"construction_order", "B2, A1, X9"}},
         {"A1", "B2", "C3"},
         {"B2", "A1", "C3"},
         false,
         ""},
        {"repeats, empty pieces, blanks",
         {{"construction_order", " C3 ,,A1,\tC3\r\n, ,A1"}},
         {"A1", "C3"},
         {"C3", "A1"},
         false,
         ""},
        {"absent order gives set order", {}, {"B2", "A1"}, {"A1", "B2"}, false, ""},
        {"manual",
         {{"construction_mode", "manual"}, {"construction_manual", "POLE TOP"}, {"construction_order", "A1"}},
         {"A1"},
         {},
         true,
         "POLE TOP"},
        {"Manual is not manual",
         {{"construction_mode", "Manual"}, {"construction_manual", "POLE TOP"}},
         {"A1"},
         {"A1"},
         false,
         ""},
        {"empty set, order text is legacy manual",
         {{"construction_order", " old text, 2 "}},
         {},
         {},
         true,
         " old text, 2 "},
        {"nothing", {}, {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields = c.fields;
        record.constructionCodes = c.codes;
        const ConstructionEntry entry = readConstructionSelection(record);
        EXPECT_EQ(entry.codes, c.expectedCodes) << c.name;
        EXPECT_EQ(entry.manual, c.expectedManual) << c.name;
        EXPECT_EQ(entry.manualText, c.expectedText) << c.name;
    }
}

}  // namespace
