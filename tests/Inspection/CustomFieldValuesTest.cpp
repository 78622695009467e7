/*
 * Checks how custom field values travel between an inspection record and the text a user sees or
 * types. A layout read from a fixture describes the fields, and each definition ties a field
 * number to a typed slot in extBool, extText, extInt or extFloat. One function turns a slot into
 * text; the other takes typed texts, checks them and returns a record with the values stored.
 * Standard fields such as EDM go through the same call ahead of the custom ones, and the first bad
 * value stops it with an exception.
 */
#include "Inspection/CustomFieldValues.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

using namespace pole;

namespace {

// One field of every kind: 0 yes/no button, 1 radio, 2 drop-down, 3 text,
// 4 whole number, 5 three-state box, 7 decimal.
std::vector<CustomFieldDefinition> layout() {
    return parseCustomFieldLayout(test::readFile(test::testDataPath("Inspection/fixtures/extension-fields.tsv")));
}

// Returns a reference into the caller's vector, so that vector must outlive the result; a
// reference kept from a temporary layout() would dangle. An unknown number throws, so a fixture
// that lost a field fails plainly.
const CustomFieldDefinition& field(const std::vector<CustomFieldDefinition>& definitions, std::uint64_t number) {
    for (const auto& d : definitions) {
        if (d.number == number) return d;
    }
    throw std::logic_error("no such field");
}

// Gives the message of the first refusal, or "(no exception)" when the values are accepted. A
// custom number absent from the map reads as empty text, so a row lists only the fields it is
// about.
std::string refusal(const Inspection& record, const std::map<std::string, std::string>& standard,
                    const std::map<std::uint64_t, std::string>& custom) {
    return test::messageOf<std::runtime_error>([&] {
        applyCustomFieldValues(record, standard, layout(), [&](std::uint64_t n) {
            const auto it = custom.find(n);
            return it == custom.end() ? std::string() : it->second;
        });
    });
}

TEST(CustomFieldValueText, EachStorageFamilyAsText) {
    const auto definitions = layout();
    Inspection record;
    // No slot is set yet, and an unset value gives empty text. That keeps it apart from a stored
    // false, which gives 0 below.
    for (const auto& d : definitions) EXPECT_EQ(customFieldValueText(d, record), "") << d.label;

    record.extBool[0] = true;
    record.extText[0] = "Field";
    record.extText[1] = "South";
    record.extText[2] = "note";
    record.extInt[0] = -3;
    record.extBool[1] = false;
    const std::map<std::uint64_t, std::string> expected{{0, "1"},    {1, "Field"}, {2, "South"},
                                                        {3, "note"}, {4, "-3"},    {5, "0"}};
    for (const auto& [number, text] : expected) {
        EXPECT_EQ(customFieldValueText(field(definitions, number), record), text);
    }

    // The shorter notation is used: 1e+05 takes five characters against six for 100000, while 100
    // is shorter than 1e+02. Digits are not cut to six, so 123456.75 comes back whole.
    const struct {
        double value;
        const char* text;
    } decimals[] = {
        {2.5, "2.5"},    {100, "100"}, {100000, "1e+05"}, {0.1, "0.1"}, {-0.001, "-0.001"}, {123456.75, "123456.75"},
        {1e-7, "1e-07"}, {0, "0"}};
    for (const auto& d : decimals) {
        // Field number and slot are separate things: field 7 lives in extFloat slot 4.
        record.extFloat[4] = d.value;
        EXPECT_EQ(customFieldValueText(field(definitions, 7), record), d.text) << d.value;
    }
}

TEST(ApplyCustomFieldValues, StoresEveryKindInItsSlot) {
    Inspection record;
    record.fields = {{"EDM", "12"}, {"ground_wire", "1"}, {"disposition", "REJECT"}};
    // Set beforehand so that the empty choice for field 2 has a value to clear.
    record.extText[1] = "North";
    // Standard texts are trimmed, so the blanks for EDM count as empty and the spaces around 12.5
    // are dropped. Fields not named here, such as ground_wire, keep their stored value.
    const std::map<std::string, std::string> standard{{"EDM", "  "}, {"clearance", " 12.5 "}, {"reading1", "159.99"}};
    const std::map<std::uint64_t, std::string> custom{{0, "1"},  {1, "Swamp"}, {2, ""},    {3, "ok"},
                                                      {4, "-5"}, {5, "0"},     {7, "45.5"}};
    // at() throws for a number missing from the map, so the map must answer for each field the
    // layout asks about.
    const Inspection stored =
        applyCustomFieldValues(record, standard, layout(), [&](std::uint64_t n) { return custom.at(n); });
    EXPECT_EQ(stored.fields.count("EDM"), 0u);  // blanked: removed
    EXPECT_EQ(stored.fields.at("clearance"), "12.5");
    EXPECT_EQ(stored.fields.at("reading1"), "159.99");
    EXPECT_EQ(stored.fields.at("ground_wire"), "1");
    EXPECT_EQ(stored.fields.at("disposition"), "REJECT");
    EXPECT_EQ(stored.extBool[0], true);
    EXPECT_EQ(stored.extText[0], "Swamp");
    EXPECT_EQ(stored.extText[1], std::nullopt);  // drop-down left at "Not set"
    EXPECT_EQ(stored.extText[2], "ok");
    EXPECT_EQ(stored.extInt[0], -5);
    EXPECT_EQ(stored.extBool[1], false);
    EXPECT_EQ(stored.extFloat[4], 45.5);
    // Required fields may stay empty here; continuing enforces them.
    EXPECT_EQ(refusal(record, {}, {}), "(no exception)");
}

// The rows sit on the edges of the ranges: EDM takes 20000 but not 20001, clearance 99.00 but not
// 99.01, and reading1 stops short of 160. Measurements allow two decimals, so 1.234 is refused
// although its size is fine. Among the custom fields, field 1 is reported before field 4.
TEST(ApplyCustomFieldValues, RefusalsInTheOrderTheyAreChecked) {
    const Inspection record;
    const struct {
        std::map<std::string, std::string> standard;
        std::map<std::uint64_t, std::string> custom;
        const char* message;
    } cases[] = {
        {{{"EDM", "20000"}, {"clearance", "99.00"}, {"reading1", "0"}}, {}, "(no exception)"},
        {{{"EDM", "20001"}}, {}, "EDM must be a whole number from 0 to 20000."},
        {{{"EDM", "1.5"}}, {}, "EDM must be a whole number from 0 to 20000."},
        {{{"EDM", "-1"}}, {}, "EDM must be a whole number from 0 to 20000."},
        {{{"EDM", "1e3"}}, {}, "EDM must be a whole number from 0 to 20000."},
        {{{"clearance", "99.01"}}, {}, "Enter a measurement in the allowed range."},
        {{{"reading1", "160"}}, {}, "Enter a measurement in the allowed range."},
        {{{"clearance", "1.234"}}, {}, "Enter a measurement in the allowed range."},
        {{{"reading1", "-1"}}, {}, "Enter a measurement in the allowed range."},
        // Only the first refusal: EDM before clearance, standard before custom.
        {{{"EDM", "x"}, {"clearance", "x"}}, {}, "EDM must be a whole number from 0 to 20000."},
        {{{"clearance", "x"}}, {{4, "x"}}, "Enter a measurement in the allowed range."},
        // Custom numbers are read exactly as typed.
        {{}, {{4, " 5"}}, "Enter a valid number."},
        {{}, {{7, "5 "}}, "Enter a valid number."},
        {{}, {{4, "11"}}, "Guy count is outside its configured range."},
        {{}, {{7, "45.6"}}, "Lean (deg) is outside its configured range."},
        {{}, {{3, "eleven char"}}, "Crew note exceeds its character limit."},
        {{}, {{1, "Lake"}}, "Access needs a configured option."},
        {{}, {{0, "yes"}}, "Pole tagged needs Yes or No."},
        {{}, {{1, "Lake"}, {4, "x"}}, "Access needs a configured option."},
    };
    // The label printed on a failure is the row's first standard value, so rows with only custom
    // values print an empty one.
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(record, c.standard, c.custom), c.message)
            << (c.standard.empty() ? "" : c.standard.begin()->second);
    }
}

}  // namespace
