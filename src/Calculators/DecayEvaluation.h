#pragma once

#include "Calculators/DecayInput.h"
#include "Calculators/DecayReference.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole::decay {

// What one decay area takes off the circumference.
struct DecayDeduction {
    std::optional<double> inches;  // none when no reference value covers the area
    std::int32_t severity = 0;     // 0 none, 1 REJECT, 2 DANGER
    std::string rule;              // "ZUNO tapered contour", "ZUNO thin-shell rule", "RUS T2" ...
};

// The outcome of evaluating a whole input against the reference tables.
struct DecayEvaluation {
    std::vector<std::string> messages;
    std::optional<std::int32_t> effective;        // whole inches
    std::optional<std::int32_t> cappedEffective;  // whole inches, after the disposition cap
    std::optional<std::int32_t> tableOneValue;    // tenths
    std::string disposition;                      // "DANGER", "REJECT" or ""
    std::string referenceVersion;
    bool inputsValid = true;
    bool allReferenced = true;
    double totalDeduction = 0.0;  // inches
};

// How far a shell rot reaches its full depth at position t (0 to 1) along its
// arc: 0 at both ends, rising along a half cosine to 1 at a fifth of the arc
// in from each end.
double shellRotTaper(double t);

// The deduction of one area that has passed validateDecayInput for a pole of
// the original circumference (whole inches).
DecayDeduction decayAreaDeduction(int original, const Area& area, const DecayReferenceSet& set);

// Deductions, effective circumference and disposition of the input; every
// problem is a message and a false flag. Never throws.
DecayEvaluation evaluateDecayPlan(const Input& input, const DecayReferenceSet& set);

// Whether the input may be committed: every area valid and referenced, and an
// effective circumference.
bool isDecayPlanComplete(const Input& input, const DecayReferenceSet& set);

}  // namespace pole::decay
