/*
 * Checks the rules behind the pole form: which texts are accepted, what the buttons say, and how
 * presses change the record. The record is the only state the form rules share; the toggle and
 * choose functions write to it and the summary and shown functions read it back, so the tests
 * alternate the two. The last test covers when the custom fields button appears, which depends on
 * the device settings and, if none of them decides it, on the field layout.
 */
#include "Inspection/CustomFieldsButton.h"
#include "Inspection/PoleFormRules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace pole;

namespace {

// Letters, digits and hyphens pass, even a lone hyphen, and empty text fails. The last row has 17
// characters, so the limit of 16 for job numbers does not hold here.
TEST(PoleFormRules, PoleNumberText) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"AB-12", true}, {"7", true},         {"AB 12", false}, {"", false},
        {"12_3", false}, {"\xC3\xA9", false}, {"-", true},      {"ABCDEFGHIJKLMNOPQ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidPoleNumberText(c.text), c.valid) << c.text;
}

TEST(PoleFormRules, DateAndCircumferenceAtBuild) {
    Inspection record;
    EXPECT_EQ(vintageButtonText(record), "Set Date");
    // Indexing a std::map with [] would insert an empty vintage, so the reader has to look the key
    // up another way.
    EXPECT_TRUE(record.fields.empty()) << "reading never inserts a field";
    record.fields["vintage"] = "1879";
    EXPECT_EQ(vintageButtonText(record), "1879");

    // Whole numbers from 14 to 120 pass, both ends included. 45.5 is refused for its decimals, not
    // its size.
    const struct {
        const char* original;
        bool valid;
    } cases[] = {{"", false},    {"13", false},   {"14", true}, {"120", true},
                 {"121", false}, {"45.5", false}, {"4x", false}};
    for (const auto& c : cases) {
        record.fields["original"] = c.original;
        EXPECT_EQ(isValidOriginalCircumference(record), c.valid) << c.original;
    }
}

TEST(PoleFormRules, FlagsAreStoredAsOneOrZero) {
    EXPECT_EQ(flagText(true), "1");
    EXPECT_EQ(flagText(false), "0");
    Inspection record;
    // Of the stored texts, just the exact 1 reads as set; even a 1 with a trailing space does not.
    for (const char* stored : {"", "0", "Y", "yes", "1 "}) {
        record.fields["estimated"] = stored;
        EXPECT_FALSE(isFlagSet(record, "estimated")) << stored;
    }
    record.fields["estimated"] = "1";
    EXPECT_TRUE(isFlagSet(record, "estimated"));
}

TEST(PoleFormRules, LabelsAndCaptions) {
    Inspection previous;
    EXPECT_EQ(lastPoleText(previous), "Last Pole #: ");
    previous.poleNumber = "P-41";
    EXPECT_EQ(lastPoleText(previous), "Last Pole #: P-41");

    Inspection record;
    EXPECT_EQ(constructionButtonText(record), "");
    record.constructionCodes = {"A1", "C7"};
    // The caption follows this field rather than the order of the codes, so C7 comes first.
    record.fields["construction_order"] = "C7,A1";
    EXPECT_EQ(constructionButtonText(record), "C7, A1");

    EXPECT_EQ(brandReferenceWarning("Invalid brand catalog."),
              "Brand assets unavailable; retained reference data is shown. Invalid brand catalog.");
    // Labels are matched exactly, case included, and mapped to field keys that may differ from
    // them: Orig Treat gives preservative.
    EXPECT_EQ(brandHelpFieldKey("Species"), "species");
    EXPECT_EQ(brandHelpFieldKey("Orig Treat"), "preservative");
    EXPECT_EQ(brandHelpFieldKey("species"), std::nullopt);
    EXPECT_EQ(brandHelpFieldKey("Weather"), std::nullopt);

    EXPECT_DOUBLE_EQ(poleRowQuarter(400, 100), 100);
    // With a first width of 0 the second is used instead, and a quarter of 100 is 25.
    EXPECT_DOUBLE_EQ(poleRowQuarter(0, 100), 25);
}

// Visual is switched on first, yet the summary lists Excavate first, so the order of presses is
// not kept. Switching off the last method brings back the prompt and hides the disposition
// buttons.
TEST(PoleFormRules, MultipleMethodsFollowTheSetOrder) {
    Inspection record;
    EXPECT_EQ(inspectionMethodSummary(record), "Select inspection methods");
    EXPECT_FALSE(dispositionButtonsShown(record));

    toggleInspectionMethod(record, "Visual", true);
    toggleInspectionMethod(record, "Excavate", true);
    EXPECT_EQ(inspectionMethodSummary(record), "Excavate, Visual");
    EXPECT_TRUE(dispositionButtonsShown(record));

    toggleInspectionMethod(record, "Visual", false);
    toggleInspectionMethod(record, "Excavate", false);
    EXPECT_EQ(inspectionMethodSummary(record), "Select inspection methods");
    EXPECT_FALSE(dispositionButtonsShown(record));
}

TEST(PoleFormRules, SingleMethodReplacesEveryOther) {
    Inspection record;
    record.inspectionMethods = {"Resistograph", "Visual"};  // an older name no item offers
    EXPECT_EQ(inspectionMethodSummary(record), "Resistograph, Visual");
    // Toggling touches one method, so the older name stays. Choosing, below, drops it along with
    // the others.
    toggleInspectionMethod(record, "Excavate", true);
    EXPECT_EQ(inspectionMethodSummary(record), "Excavate, Resistograph, Visual");

    chooseInspectionMethod(record, "Visual");
    chooseInspectionMethod(record, "Excavate");
    EXPECT_EQ(record.inspectionMethods, std::set<std::string>{"Excavate"});
}

// Pressing the chosen button clears the choice, and pressing the other replaces it. A stored
// lower-case reject does not count as REJECT, so the press sets the value instead of clearing it.
TEST(PoleFormRules, DispositionIsOneChoiceOfAtMostOne) {
    const struct {
        const char* stored;
        const char* pressed;
        const char* after;
    } cases[] = {
        {"", "REJECT", "REJECT"}, {"REJECT", "REJECT", ""},       {"REJECT", "DANGER", "DANGER"},
        {"DANGER", "DANGER", ""}, {"reject", "REJECT", "REJECT"}, {"DANGER", "REJECT", "REJECT"},
    };
    for (const auto& c : cases) {
        Inspection record;
        record.fields["disposition"] = c.stored;
        toggleDisposition(record, c.pressed);
        EXPECT_EQ(inspectionFieldValue(record, "disposition"), c.after) << c.stored << " + " << c.pressed;
        // The std::string wrapper matters: == on two char pointers would compare addresses, not
        // text.
        EXPECT_EQ(isDispositionChosen(record, "REJECT"), std::string(c.after) == "REJECT");
        EXPECT_EQ(isDispositionChosen(record, "DANGER"), std::string(c.after) == "DANGER");
    }
    Inspection lower;
    lower.fields["disposition"] = "reject";
    EXPECT_FALSE(isDispositionChosen(lower, "REJECT"));
}

TEST(CustomFieldsButton, SettingsFirstThenTheLayout) {
    int reads = 0;
    // The inner lambda copies count, which dies when layoutOf returns, but shares reads with the
    // test so that calls can be counted.
    const auto layoutOf = [&reads](std::size_t count) {
        return [&reads, count]() {
            ++reads;
            return std::vector<CustomFieldDefinition>(count);
        };
    };
    const auto broken = [&reads]() -> std::vector<CustomFieldDefinition> {
        // Counted before the throw, so that even a failed read would show up in the final check.
        ++reads;
        throw std::runtime_error("Invalid custom field layout version.");
    };

    DeviceSettings settings;
    EXPECT_FALSE(customFieldsButtonShown(settings, layoutOf(0)));
    EXPECT_TRUE(customFieldsButtonShown(settings, layoutOf(1)));
    EXPECT_EQ(reads, 2);
    // With no setting on, the layout has to be read, and its error reaches the caller.
    EXPECT_THROW(customFieldsButtonShown(settings, broken), std::runtime_error);

    reads = 0;
    // Each flag alone must show the button, even with an empty or unreadable layout, so each round
    // starts from fresh settings.
    for (bool DeviceSettings::*flag :
         {&DeviceSettings::GroundingEnabled, &DeviceSettings::ClearancesEnabled, &DeviceSettings::EdmEnabled}) {
        DeviceSettings on;
        on.*flag = true;
        EXPECT_TRUE(customFieldsButtonShown(on, layoutOf(0)));
        EXPECT_TRUE(customFieldsButtonShown(on, broken));
    }
    EXPECT_EQ(reads, 0) << "the layout is not read while a setting shows the button";
}

}  // namespace
