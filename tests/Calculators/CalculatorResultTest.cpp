#include "Calculators/CalculatorResult.h"

#include "Calculators/DecayPlanText.h"
#include "Core/CalculatorSignature.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pole {
namespace {

using decay::Area;
using decay::Kind;

const Area kShellRot{Kind::ShellRot, 25, 0, 4, 'N'};  // "SR 2.5 in"
const Area kHeartRot{Kind::HeartRot, 25, 0, 4, 'N'};  // "HR 2.5 in SHELL", 15 characters

Inspection poleOf40(std::optional<std::string> disposition) {
    Inspection record;
    record.id = 7;
    record.fields["original"] = "40";
    record.fields["effective"] = "38";
    record.fields["effective_basis"] = "typed";
    record.fields["drawing_strokes"] = "35|400,300 ;";
    record.fields["species"] = "SP";
    if (disposition) record.fields["disposition"] = *disposition;
    return record;
}

ui::DecayPlan planOf(std::string disposition, std::optional<int> capped, std::vector<Area> areas = {kShellRot}) {
    ui::DecayPlan plan;
    plan.input = {40, false, std::move(areas)};
    plan.evaluation.disposition = std::move(disposition);
    plan.evaluation.cappedEffective = capped;
    plan.evaluation.referenceVersion = "ZUNO1-ab12e7513ec1504e";
    return plan;
}

TEST(CalculatorResult, RanksOnlyTheTwoExactDispositions) {
    const std::vector<std::pair<std::string, int>> cases{
        {"DANGER", 2}, {"REJECT", 1}, {"", 0}, {"danger", 0}, {"Reject", 0}, {"REJECT ", 0}, {"OK", 0},
    };
    for (const auto& [text, rank] : cases) EXPECT_EQ(dispositionRank(text), rank) << text;
}

TEST(CalculatorResult, NeverWeakensTheRecordsDisposition) {
    struct Case {
        std::optional<std::string> previous;  // none: the record has no disposition field
        std::string calculated;
        int capped;
        std::string disposition;
        std::string effective;
        std::string basis;
    };
    const std::vector<Case> cases{
        {"DANGER", "REJECT", 26, "DANGER", "26", "disposition-assigned"},
        // A REJECT holds the effective below 66 per cent of 40 whatever the evaluation says.
        {"DANGER", "REJECT", 30, "DANGER", "26", "disposition-assigned"},
        {"DANGER", "", 35, "DANGER", "35", "calculator-deduction"},
        {"DANGER", "DANGER", 25, "DANGER", "19", "disposition-assigned"},
        {"REJECT", "", 35, "REJECT", "35", "calculator-deduction"},
        {"REJECT", "DANGER", 19, "DANGER", "19", "disposition-assigned"},
        {"REJECT", "REJECT", 26, "REJECT", "26", "disposition-assigned"},
        {"", "REJECT", 26, "REJECT", "26", "disposition-assigned"},
        {"", "", 35, "", "35", "calculator-deduction"},
        {std::nullopt, "DANGER", 19, "DANGER", "19", "disposition-assigned"},
        {std::nullopt, "", 35, "", "35", "calculator-deduction"},
        {"reject", "REJECT", 26, "REJECT", "26", "disposition-assigned"},
        {"reject", "", 35, "", "35", "calculator-deduction"},
        {"HOLD", "", 35, "", "35", "calculator-deduction"},
        // Anything but the two words counts as none on the calculator's side too.
        {"", "danger", 35, "", "35", "calculator-deduction"},
    };
    for (const Case& c : cases) {
        const std::string label = c.previous.value_or("(none)") + " then " + c.calculated;
        Inspection record = poleOf40(c.previous);
        applyCalculatorResult(record, planOf(c.calculated, c.capped));
        EXPECT_EQ(inspectionFieldValue(record, "disposition"), c.disposition) << label;
        EXPECT_EQ(inspectionFieldValue(record, "effective"), c.effective) << label;
        EXPECT_EQ(inspectionFieldValue(record, "effective_basis"), c.basis) << label;
        EXPECT_EQ(inspectionFieldValue(record, "calculator_signature"), "40|" + c.effective + "|" + c.disposition)
            << label;
        EXPECT_TRUE(isCalculatorResultCurrent(record)) << label;
    }
}

TEST(CalculatorResult, WritesTheCalculatorFieldsAndLeavesTheRest) {
    Inspection record = poleOf40("");
    record.notes = "Leaning";
    record.fields["calculator_layer"] = "0";
    const ui::DecayPlan plan = planOf("REJECT", 26, {kShellRot, {Kind::ExteriorPocket, 30, 20, 4, 'E'}});
    applyCalculatorResult(record, plan);

    EXPECT_EQ(record.id, 7);
    EXPECT_EQ(record.fields["calculator_input"], "ZUNO1 40 0 2 0 25 0 4 N 1 30 20 4 E");
    EXPECT_EQ(decay::decodeCalculatorInput(record.fields["calculator_input"]), plan.input);
    EXPECT_EQ(record.fields["calculator_reference"], "ZUNO1-ab12e7513ec1504e");
    EXPECT_EQ(record.fields["calculator_layer"], "1");
    EXPECT_EQ(record.fields["drawing_strokes"], "");
    EXPECT_EQ(record.fields["species"], "SP");
    EXPECT_EQ(record.fields["original"], "40");
    EXPECT_EQ(record.notes, "Leaning SR 2.5 in; DP 3 in X 2 in");
    EXPECT_TRUE(isCalculatorResultCurrent(record));

    // A later hand edit of the effective circumference is no longer the calculator's.
    record.fields["effective"] = "27";
    EXPECT_FALSE(isCalculatorResultCurrent(record));

    // Committing again appends the codes again.
    applyCalculatorResult(record, planOf("", 35));
    EXPECT_EQ(record.notes, "Leaning SR 2.5 in; DP 3 in X 2 in SR 2.5 in");
    EXPECT_EQ(record.fields["effective"], "35");
    EXPECT_TRUE(isCalculatorResultCurrent(record));
}

TEST(CalculatorResult, AppendsTheCodesWithinTheCommentsLimit) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::string eAcute = "\xC3\xA9";         // one unit
    auto times = [](const std::string& text, int count) {
        std::string result;
        for (int i = 0; i < count; ++i) result += text;
        return result;
    };
    struct Case {
        const char* label;
        std::string notes;
        std::vector<Area> areas;
        std::optional<std::string> after;  // none: refused
    };
    const std::vector<Case> cases{
        {"after a word", "Leaning", {kShellRot}, "Leaning SR 2.5 in"},
        {"after a blank", "Leaning ", {kShellRot}, "Leaning SR 2.5 in"},
        {"into empty notes", "", {kShellRot}, "SR 2.5 in"},
        {"two areas", "", {kShellRot, {Kind::HeartRot, 20, 0, 4, 'N'}}, "SR 2.5 in; HR 2 in SHELL"},
        {"no areas", "Leaning", {}, "Leaning"},
        // 239 + 1 + 15 = 255 units pass; 240 + 1 + 15 = 256 do not.
        {"239 characters of room", std::string(239, 'a'), {kHeartRot}, std::string(239, 'a') + " HR 2.5 in SHELL"},
        {"240 characters", std::string(240, 'a'), {kHeartRot}, std::nullopt},
        {"239 two-byte characters", times(eAcute, 239), {kHeartRot}, times(eAcute, 239) + " HR 2.5 in SHELL"},
        {"240 two-byte characters", times(eAcute, 240), {kHeartRot}, std::nullopt},
        {"238 units of four-byte characters and one more",
         times(emoji, 119) + "a",
         {kHeartRot},
         times(emoji, 119) + "a HR 2.5 in SHELL"},
        {"240 units of four-byte characters", times(emoji, 120), {kHeartRot}, std::nullopt},
    };
    for (const Case& c : cases) {
        Inspection record = poleOf40("REJECT");
        record.notes = c.notes;
        const Inspection before = record;
        const std::string failure = test::messageOf([&] { applyCalculatorResult(record, planOf("", 35, c.areas)); });
        if (c.after) {
            EXPECT_EQ(failure, "(no exception)") << c.label;
            EXPECT_EQ(record.notes, *c.after) << c.label;
        } else {
            EXPECT_EQ(failure,
                      "Calculator comments would exceed 255 characters. Shorten Comments before committing. "
                      "No calculator changes were applied.")
                << c.label;
            EXPECT_EQ(record.notes, before.notes) << c.label;
            EXPECT_EQ(record.fields, before.fields) << c.label;
        }
    }
}

TEST(CalculatorResult, AppliesAnEvaluatedPlan) {
    // FIXTURE: no table cells are needed; a heart rot with a 1.5-inch shell
    // follows the thin-shell rule.
    const decay::DecayReferenceSet set = decay::parseDecayReference("table,low,high,a,b,value\nT1D,99,99,0,0,1\n");
    ui::DecayPlan plan;
    plan.input = {40, false, {{Kind::HeartRot, 15, 0, 4, 'N'}}};
    plan.evaluation = decay::evaluateDecayPlan(plan.input, set);
    Inspection record = poleOf40(std::nullopt);
    applyCalculatorResult(record, plan);
    EXPECT_EQ(dispositionSignature(record), "40|26|REJECT");
    EXPECT_EQ(record.fields["calculator_signature"], "40|26|REJECT");
    EXPECT_EQ(record.fields["calculator_reference"], set.version);
    EXPECT_EQ(record.notes, "HR 1.5 in SHELL");
}

}  // namespace
}  // namespace pole
