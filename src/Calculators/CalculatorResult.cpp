#include "Calculators/CalculatorResult.h"

#include "Calculators/DecayAreaText.h"
#include "Calculators/DecayPlanText.h"
#include "Core/CalculatorSignature.h"
#include "Core/Text.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::size_t kNotesLimit = 255;

}  // namespace

int dispositionRank(const std::string& disposition) {
    if (disposition == "DANGER") return 2;
    if (disposition == "REJECT") return 1;
    return 0;
}

void applyCalculatorResult(Inspection& record, const ui::DecayPlan& plan) {
    Inspection copy = record;
    const std::string previous = inspectionFieldValue(record, "disposition");
    const decay::DecayEvaluation& evaluation = plan.evaluation;

    std::string& disposition = copy.fields["disposition"];
    const int rank = dispositionRank(evaluation.disposition);
    disposition = rank == 2 ? "DANGER" : rank == 1 ? "REJECT" : "";

    if (evaluation.cappedEffective) {
        std::int32_t effective = *evaluation.cappedEffective;
        if (rank != 0) {
            const std::int32_t percent = rank == 2 ? 50 : 66;
            effective = std::min(effective, (percent * plan.input.original - 1) / 100);
        }
        copy.fields["effective"] = std::to_string(effective);
        copy.fields["effective_basis"] = rank != 0 ? "disposition-assigned" : "calculator-deduction";
    }
    copy.fields["calculator_input"] = decay::serializeDecayPlan(plan.input);
    copy.fields["calculator_reference"] = evaluation.referenceVersion;
    copy.fields["calculator_layer"] = "1";
    copy.fields["drawing_strokes"] = "";

    // The calculator never weakens a disposition the record already has.
    if (dispositionRank(disposition) < dispositionRank(previous)) disposition = previous;

    const std::string codes = decay::joinDecayAreaCodes(plan.input.areas);
    if (!codes.empty()) {
        if (!copy.notes.empty() && copy.notes.back() != ' ') copy.notes += ' ';
        copy.notes += codes;
        if (utf16Length(copy.notes) > kNotesLimit) {
            throw std::runtime_error(
                "Calculator comments would exceed 255 characters. Shorten Comments before committing. "
                "No calculator changes were applied.");
        }
    }

    copy.fields["calculator_signature"] = dispositionSignature(copy);
    record = std::move(copy);
}

}  // namespace pole
