#include "Core/CalculatorSignature.h"
#include "Core/FieldRules.h"

#include "support/FixedClock.h"
#include "support/PassingRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace pole;
using Messages = std::vector<std::string>;

namespace {

using namespace std::chrono_literals;

// The last moment of 2024: the vintage limit is 2024 for one millisecond more.
const auto kLastMomentOf2024 = test::utc(2024y / std::chrono::December / 31, 23h + 59min + 59s + 999ms);

const std::string kPoleNumberMessage =
    "Pole number must contain 1\xE2\x80\x93"
    "16 letters, digits, or hyphens.";
const std::string kVintageMessage = "Vintage must be a four-digit year from 1880 through the current year.";
const std::string kCircumferenceMessage = "Circumference must be a whole number from 14 to 120 inches.";
const std::string kExceedsMessage = "Effective circumference cannot exceed original circumference.";

TEST(ValidateInspection, DefaultRecordGivesTheRequiredMessagesInOrder) {
    EXPECT_EQ(validateInspection(Inspection{}),
              (Messages{kPoleNumberMessage, kVintageMessage, "species is required.", "preservative is required.",
                        "class is required.", "height is required.", "Inspection method is required.",
                        kCircumferenceMessage}));
    EXPECT_TRUE(validateInspection(test::passingRecord()).empty());
}

struct RecordCase {
    const char* name;
    std::function<void(Inspection&)> change;
    Messages expected;
};

TEST(ValidateInspection, EachRuleAtItsEdges) {
    const auto setField = [](const char* key, std::string value) {
        return [key, value](Inspection& r) { r.fields[key] = value; };
    };
    const auto setPole = [](std::string value) { return [value](Inspection& r) { r.poleNumber = value; }; };
    test::FixedClock clock(kLastMomentOf2024);
    const std::string thisYear = "2024";
    const std::string nextYear = "2025";
    const RecordCase cases[] = {
        {"pole 16 chars", setPole("ABCDEFGH-1234567"), {}},
        {"pole 17 chars", setPole("ABCDEFGH-12345678"), {kPoleNumberMessage}},
        {"pole blank", setPole("P 1"), {kPoleNumberMessage}},
        {"pole underscore", setPole("P_1"), {kPoleNumberMessage}},
        {"pole non-ASCII", setPole("P\xC3\xA9"), {kPoleNumberMessage}},
        {"vintage 1880", setField("vintage", "1880"), {}},
        {"vintage 1879", setField("vintage", "1879"), {kVintageMessage}},
        {"vintage this year", setField("vintage", thisYear), {}},
        {"vintage next year", setField("vintage", nextYear), {kVintageMessage}},
        {"vintage 99", setField("vintage", "99"), {kVintageMessage}},
        {"vintage leading blank", setField("vintage", " 1990"), {kVintageMessage}},
        {"vintage empty", setField("vintage", ""), {kVintageMessage}},
        {"species empty", setField("species", ""), {"species is required."}},
        {"height absent", [](Inspection& r) { r.fields.erase("height"); }, {"height is required."}},
        {"no method", [](Inspection& r) { r.inspectionMethods.clear(); }, {"Inspection method is required."}},
        {"original 14", [](Inspection& r) { r.fields["original"] = "14"; }, {}},
        {"original 120", setField("original", "120"), {}},
        {"original 13", setField("original", "13"), {kCircumferenceMessage}},
        {"original 121", setField("original", "121"), {kCircumferenceMessage}},
        {"original 14.0", setField("original", "14.0"), {kCircumferenceMessage}},
        {"original +20", setField("original", "+20"), {kCircumferenceMessage}},
        {"effective empty", setField("effective", ""), {}},
        {"effective 0", setField("effective", "0"), {}},
        {"effective 007", setField("effective", "007"), {}},
        {"effective 1e2", setField("effective", "1e2"), {"effective must be a whole number from 0 to 120."}},
        {"decay_this 121", setField("decay_this", "121"), {"decay_this must be a whole number from 0 to 120."}},
        {"decay_last huge",
         setField("decay_last", "99999999999"),
         {"decay_last must be a whole number from 0 to 120."}},
        {"reading1 159.99", setField("reading1", "159.99"), {}},
        {"reading1 160", setField("reading1", "160"), {"reading1 is outside its numeric range or precision."}},
        {"reading1 1.234", setField("reading1", "1.234"), {"reading1 is outside its numeric range or precision."}},
        {"clearance 99", setField("clearance", "99"), {}},
        {"clearance 99.01", setField("clearance", "99.01"), {"clearance is outside its numeric range or precision."}},
        {"effective over original", setField("effective", "41"), {kExceedsMessage}},
        {"effective 130 over 100",
         [](Inspection& r) {
             r.fields["original"] = "100";
             r.fields["effective"] = "130";
         },
         {"effective must be a whole number from 0 to 120.", kExceedsMessage}},
        {"boron_count 3", setField("boron_count", "3"), {}},
        {"boron_count 8", setField("boron_count", "8"), {}},
        {"boron_count 2", setField("boron_count", "2"), {"boron_count must be blank or 3 through 8."}},
        {"boron_count 9", setField("boron_count", "9"), {"boron_count must be blank or 3 through 8."}},
        {"superfume_count 10", setField("superfume_count", "10"), {"superfume_count must be blank or 3 through 8."}},
        {"boron_count blank 3", setField("boron_count", " 3"), {"boron_count must be blank or 3 through 8."}},
        {"prior P19", setField("previous_treatment", "P19"), {}},
        {"prior P1 9",
         setField("previous_treatment", "P1 9"),
         {"Prior Insp needs at least three characters and a two-digit year component."}},
        {"prior 19",
         setField("previous_treatment", "19"),
         {"Prior Insp needs at least three characters and a two-digit year component."}},
        {"prior ABC",
         setField("previous_treatment", "ABC"),
         {"Prior Insp needs at least three characters and a two-digit year component."}},
    };
    for (const auto& c : cases) {
        Inspection record = test::passingRecord();
        c.change(record);
        EXPECT_EQ(validateInspection(record), c.expected) << c.name;
    }
}

TEST(ValidateInspection, TheVintageLimitTurnsWithTheYearInUtc) {
    const struct {
        std::chrono::system_clock::time_point now;
        const char* vintage;
        bool valid;
    } cases[] = {
        {kLastMomentOf2024, "2024", true},
        {kLastMomentOf2024, "2025", false},
        {kLastMomentOf2024 + 1ms, "2025", true},
        {kLastMomentOf2024 + 1ms, "2026", false},
        {test::utc(2000y / std::chrono::February / 29, 12h), "2000", true},
        {test::utc(2000y / std::chrono::February / 29, 12h), "2001", false},
    };
    test::FixedClock clock(kLastMomentOf2024);
    for (const auto& c : cases) {
        clock.set(c.now);
        Inspection record = test::passingRecord();
        record.fields["vintage"] = c.vintage;
        EXPECT_EQ(validateInspection(record).empty(), c.valid) << c.vintage;
        EXPECT_EQ(isValidNumericEntry({"vintage", c.vintage, {}}), c.valid) << c.vintage;
    }
}

struct EffectiveCase {
    const char* name;
    std::map<std::string, std::string> fields;
    std::int32_t percent;
    Messages expected;
};

TEST(CheckEffectiveCircumference, WarningsFollowTheRules) {
    const std::string kPercent50 =
        "Effective circumference is 50% or less of original without REJECT or DANGER. This is a utility business rule.";
    const std::string kPercent100 =
        "Effective circumference is 100% or less of original without REJECT or DANGER. This is a utility business "
        "rule.";
    const std::string kDifference =
        "Effective circumference differs from original minus this-cycle and last-cycle decay.";
    const std::string kStale =
        "Calculator inputs or disposition have changed since acceptance. Review the calculator or use manual Eff Circ.";
    const EffectiveCase cases[] = {
        {"no original", {{"effective", "20"}}, 50, {}},
        {"half, no disposition", {{"original", "40"}, {"decay_this", "20"}, {"effective", "20"}}, 50, {kPercent50}},
        {"half, REJECT",
         {{"original", "40"}, {"decay_this", "20"}, {"effective", "20"}, {"disposition", "REJECT"}},
         50,
         {}},
        {"half, DANGER",
         {{"original", "40"}, {"decay_this", "20"}, {"effective", "20"}, {"disposition", "DANGER"}},
         50,
         {}},
        {"half, reject in lower case",
         {{"original", "40"}, {"decay_this", "20"}, {"effective", "20"}, {"disposition", "reject"}},
         50,
         {kPercent50}},
        {"just above half", {{"original", "40"}, {"decay_this", "19"}, {"effective", "21"}}, 50, {}},
        {"original stands in", {{"original", "40"}}, 100, {kPercent100}},
        {"one inch off",
         {{"original", "40"},
          {"decay_this", "5"},
          {"decay_last", "0"},
          {"effective", "34"},
          {"effective_basis", "manual"}},
         50,
         {kDifference}},
        {"exact",
         {{"original", "40"},
          {"decay_this", "5"},
          {"decay_last", "0"},
          {"effective", "35"},
          {"effective_basis", "manual"}},
         50,
         {}},
        {"unreadable decay counts 0", {{"original", "40"}, {"decay_this", "x"}, {"effective", "40"}}, 50, {}},
        {"decimals in hundredths", {{"original", "40.5"}, {"decay_last", "0.5"}, {"effective", "40"}}, 50, {}},
        {"current calculator result",
         {{"original", "40"},
          {"effective", "26"},
          {"disposition", "REJECT"},
          {"effective_basis", "disposition-assigned"},
          {"calculator_signature", "40|26|REJECT"}},
         50,
         {}},
        {"stale calculator result",
         {{"original", "40"},
          {"effective", "27"},
          {"disposition", "REJECT"},
          {"effective_basis", "disposition-assigned"},
          {"calculator_signature", "40|26|REJECT"}},
         50,
         {kDifference, kStale}},
        {"signature from another original",
         {{"original", "41"},
          {"decay_this", "15"},
          {"effective", "26"},
          {"effective_basis", "calculator-deduction"},
          {"calculator_signature", "40|26|"}},
         50,
         {kStale}},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields = c.fields;
        EXPECT_EQ(checkEffectiveCircumference(record, c.percent, 1), c.expected) << c.name;
    }
}

TEST(CalculatorSignature, CurrentOnlyWithACalculatorBasisAndAMatchingSignature) {
    Inspection record;
    record.fields = {{"original", "40"}, {"effective", "26"}, {"disposition", "REJECT"}};
    EXPECT_EQ(dispositionSignature(record), "40|26|REJECT");
    record.fields["calculator_signature"] = "40|26|REJECT";
    EXPECT_FALSE(isCalculatorResultCurrent(record));  // no basis
    for (const char* basis : {"calculator-deduction", "disposition-assigned"}) {
        record.fields["effective_basis"] = basis;
        EXPECT_TRUE(isCalculatorResultCurrent(record)) << basis;
    }
    record.fields["effective_basis"] = "manual-override";
    EXPECT_FALSE(isCalculatorResultCurrent(record));
    record.fields["effective_basis"] = "calculator-deduction";
    record.fields["effective"] = "25";
    EXPECT_FALSE(isCalculatorResultCurrent(record));
    EXPECT_EQ(dispositionSignature(Inspection{}), "||");
}

struct EntryCase {
    const char* key;
    const char* value;
    std::optional<std::int32_t> original;
    bool valid;
};

TEST(IsValidNumericEntry, AcceptsByKey) {
    test::FixedClock clock(kLastMomentOf2024);
    const std::string thisYear = "2024";
    const std::string nextYear = "2025";
    const EntryCase cases[] = {
        {"timesheet_hours", "7.25", {}, true},
        {"timesheet_hours", "24", {}, true},
        {"timesheet_hours", "7.3", {}, false},
        {"timesheet_hours", "24.25", {}, false},
        {"timesheet_hours", "", {}, false},
        {"timesheet_hours", "0", {}, true},
        {"effective", "41", 40, false},
        {"effective", "40", 40, true},
        {"effective", "120", {}, true},
        {"effective", "121", 130, false},
        {"effective", "", 40, true},
        {"original", "", {}, false},
        {"original", "13", {}, false},
        {"original", "14", {}, true},
        {"original", "120", {}, true},
        {"original", "121", {}, false},
        {"height", "", {}, true},
        {"height", "12.5", {}, false},
        {"clearance", "99", {}, true},
        {"clearance", "99.01", {}, false},
        {"reading1", "159.99", {}, true},
        {"reading1", "160", {}, false},
        {"invoice_price", "1000000", {}, true},
        {"invoice_price", "1000000.01", {}, false},
        {"invoice_price", "", {}, false},
        {"invoice_price", ".75", {}, true},
        {"vintage", "1880", {}, true},
        {"vintage", "1879", {}, false},
        {"vintage", "", {}, false},
        {"vintage", thisYear.c_str(), {}, true},
        {"vintage", nextYear.c_str(), {}, false},
    };
    for (const auto& c : cases) {
        const NumericEntry entry{c.key, c.value, c.original};
        EXPECT_EQ(isValidNumericEntry(entry), c.valid) << c.key << " " << c.value;
    }
    EXPECT_TRUE(allowsDecimal({"reading1", "", {}}));
    EXPECT_FALSE(allowsDecimal({"reading2", "", {}}));
    EXPECT_TRUE(isPriceField({"invoice_price", "", {}}));
    EXPECT_FALSE(isPriceField({"clearance", "", {}}));
}

}  // namespace
