/*
 * Pins down the texts shown when a record is saved, when the user tries to continue, and when a
 * circumference is screened. Each test fills an Inspection in memory, calls the text functions and
 * compares whole strings, so wording, order and line ends are all part of the contract. Blocking
 * errors form one text. Warnings form another, which is acknowledged by storing a signature of the
 * inputs in the record. Changing one of those inputs changes the signature, so the stored
 * acknowledgement no longer matches.
 */
#include "Inspection/ContinueChecks.h"
#include "Inspection/SaveStatus.h"

#include "support/PassingRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pole {
namespace {

// A record that passes every check, with decay readings that agree with its
// effective circumference.
Inspection validRecord() {
    Inspection record = test::passingRecord();
    // The readings must agree with the passing record's original of 40: less 1 and 1, that gives
    // 38. Another effective value here would add a decay warning and break the checks that expect
    // none.
    record.fields["effective"] = "38";
    record.fields["decay_this"] = "1";
    record.fields["decay_last"] = "1";
    return record;
}

// The expected value is original minus both decays: 40 - 1.5 - 1 gives 37.50. A whole result
// prints without decimals, others with two, and a negative result is printed as it stands. A blank
// or unreadable decay counts as zero, while a blank or unreadable original drops the sentence.
TEST(SaveStatus, ExpectedEffectiveCircumference) {
    struct Case {
        const char* original;
        const char* decayLast;
        const char* decayThis;
        std::string expected;
    };
    const Case cases[] = {
        {"40", "1.5", "1", "Saved locally. Expected effective circumference: 37.50 inches."},
        {"40", "2", "0", "Saved locally. Expected effective circumference: 38 inches."},
        {"40", "41", "0", "Saved locally. Expected effective circumference: -1 inches."},
        {"40", "40.5", "0", "Saved locally. Expected effective circumference: -0.50 inches."},
        {"40.25", "", "x", "Saved locally. Expected effective circumference: 40.25 inches."},
        {"", "1", "1", "Saved locally."},
        {"forty", "1", "1", "Saved locally."},
    };
    for (const Case& c : cases) {
        Inspection record;
        record.fields = {{"original", c.original}, {"decay_last", c.decayLast}, {"decay_this", c.decayThis}};
        EXPECT_EQ(saveStatusText(record), c.expected) << c.original << " " << c.decayLast << " " << c.decayThis;
    }
}

// The stored signature joins original, effective and disposition with bars. With effective 30 it
// equals 40|30|REJECT and the basis is named. With 31 it no longer matches, so the text falls back
// to the expected value, which is 40 because no decay is stored.
TEST(SaveStatus, ACurrentCalculatorResultNamesItsBasis) {
    Inspection record;
    record.fields = {{"original", "40"},
                     {"effective", "30"},
                     {"disposition", "REJECT"},
                     {"effective_basis", "calculator-deduction"},
                     {"calculator_signature", "40|30|REJECT"}};
    EXPECT_EQ(saveStatusText(record), "Saved locally. Effective circumference basis: calculator-deduction");
    record.fields["effective"] = "31";  // no longer the calculator's result
    EXPECT_EQ(saveStatusText(record), "Saved locally. Expected effective circumference: 40 inches.");
}

TEST(ContinueErrors, HeaderSentencesThenFieldLinesThenTheFirstCustomField) {
    CustomFieldDefinition depth;
    depth.kind = 4;
    depth.slot = 0;
    depth.required = true;
    depth.label = "Depth";
    // Both definitions use slot 0 without colliding, because kind 3 reads extText and kind 4 reads
    // extInt.
    CustomFieldDefinition crew = depth;
    crew.kind = 3;
    crew.label = "Crew";
    crew.maxLength = "2";
    // Passed as a callable. Its order decides which custom error is found first, here crew before
    // depth.
    const auto layout = [&] { return std::vector<CustomFieldDefinition>{crew, depth}; };

    Inspection record = validRecord();
    EXPECT_EQ(continueErrorText(record, [] { return std::vector<CustomFieldDefinition>{}; }), "");
    EXPECT_EQ(completionErrorText(record), "");

    record.header.jobNumber = "";
    record.header.mapNumber = "";
    record.fields.erase("species");
    record.extText[0] = "ABC";
    // Header sentences and field lines run together: a space follows each header sentence, and the
    // line break comes only after the field line.
    const std::string completion =
        "Job Number is required (up to 16 letters, digits, or hyphens). "
        "Enter a map number, a location, or a complete township/range/section group. "
        "species is required.\n";
    EXPECT_EQ(completionErrorText(record), completion);
    // Both custom values are wrong (too long, and required but empty); only the first is listed.
    EXPECT_EQ(continueErrorText(record, layout), completion + "Crew exceeds its character limit.\n");
    record.extText[0] = "AB";
    EXPECT_EQ(continueErrorText(record, layout), completion + "Depth is required.\n");
    // A layout that cannot be read does not escape as an exception. Its message takes the place of
    // the custom field line, after the completion errors.
    EXPECT_EQ(continueErrorText(record,
                                []() -> std::vector<CustomFieldDefinition> {
                                    throw std::runtime_error("Invalid custom field layout.");
                                }),
              completion + "Invalid custom field layout.\n");
}

TEST(ContinueWarnings, SignatureAndAcknowledgement) {
    Inspection record = validRecord();
    const ReferenceCheck below{2, "Groundline reference: Table 3; version g-1"};
    // Eight stored values, each followed by a bar, come before the number 50, and the message
    // follows it with no separator. Missing values keep their empty places, so the sparse record
    // below gives eight bars and then 35.
    EXPECT_EQ(warningSignature(record, 50, below.message),
              "40|38|1|1||SP|3|40|50Groundline reference: Table 3; version g-1");
    Inspection sparse;
    EXPECT_EQ(warningSignature(sparse, 35, ""), "||||||||35");

    // Within every rule: no warnings, nothing to acknowledge.
    const ReferenceCheck meets{1, below.message};
    EXPECT_EQ(continueWarningText(record, 50, meets), "");
    EXPECT_FALSE(warningsNeedAcknowledgement(record, "", warningSignature(record, 50, meets.message)));

    const std::string warnings = continueWarningText(record, 50, below);
    EXPECT_EQ(warnings, "Groundline reference: Table 3; version g-1\n");
    // At 20 both record rules fail: 40 - 1 - 1 is 38, not 20, and 20 is exactly half of 40, which
    // the limit includes.
    record.fields["effective"] = "20";
    const std::string both = continueWarningText(record, 50, below);
    EXPECT_EQ(both,
              "Effective circumference differs from original minus this-cycle and last-cycle decay.\n"
              "Effective circumference is 50% or less of original without REJECT or DANGER. This is a utility "
              "business rule.\n"
              "Groundline reference: Table 3; version g-1\n");

    // Taken after the edit to effective, since the signature holds that value.
    const std::string signature = warningSignature(record, 50, below.message);
    EXPECT_TRUE(warningsNeedAcknowledgement(record, both, signature));
    record.fields[kWarningAcknowledgementField] = signature;
    EXPECT_FALSE(warningsNeedAcknowledgement(record, both, signature));
    // Any input of the signature shows the warnings again.
    for (const std::string& changed : {warningSignature(record, 40, below.message),
                                       warningSignature(record, 50, "Groundline reference: Table 4; version g-2")}) {
        EXPECT_TRUE(warningsNeedAcknowledgement(record, both, changed));
    }
    // The stored signature still has 20 as its second value, so a record with 19 no longer matches
    // it.
    record.fields["effective"] = "19";
    EXPECT_TRUE(warningsNeedAcknowledgement(record, both, warningSignature(record, 50, below.message)));
}

// Status 1 opens no dialog, even with a loading error at hand, and status 2 shows its own message
// without that error. Of the three, only status 0 appends the loading error, and only when it is
// not empty.
TEST(ScreeningDialog, ByStatus) {
    EXPECT_FALSE(screeningDialog({1, "Within range."}, "boom"));
    EXPECT_EQ(screeningDialog({2, "Original is below the minimum."}, "boom"),
              (std::pair<std::string, std::string>{"Circumference out of range", "Original is below the minimum."}));
    EXPECT_EQ(
        screeningDialog({0, "No circumference reference row."}, ""),
        (std::pair<std::string, std::string>{"Circumference check unavailable", "No circumference reference row."}));
    EXPECT_EQ(screeningDialog({0, "No circumference reference row."}, "Cannot read circumference-v1.csv."),
              (std::pair<std::string, std::string>{
                  "Circumference check unavailable",
                  "No circumference reference row. Reference loading: Cannot read circumference-v1.csv."}));
}

}  // namespace
}  // namespace pole
