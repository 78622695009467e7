#include "Calculators/DecayEvaluation.h"

#include "Calculators/DecayAreaText.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace pole::decay {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kContourSegments = 4096;

// The shortfall of the tapered contour's length against the arc it replaces.
// A deep rot over a narrow arc makes the contour's flanks longer than the arc;
// such an area has no deduction.
std::optional<double> shellRotDeduction(int original, const Area& area) {
    const double depth = area.first / 10.0;
    if (area.coverage == 4) return depth * kTwoPi;

    const double span = area.coverage * kTwoPi * 0.25;
    const double radius = original / kTwoPi;
    auto contourPoint = [&](double t) {
        const double angle = (t - 0.5) * span;
        const double r = radius - shellRotTaper(t) * depth;
        return std::pair{r * std::cos(angle), r * std::sin(angle)};
    };
    double length = 0.0;
    auto previous = contourPoint(0.0);
    for (int i = 1; i <= kContourSegments; ++i) {
        const auto point = contourPoint(static_cast<double>(i) / kContourSegments);
        length += std::hypot(point.first - previous.first, point.second - previous.second);
        previous = point;
    }
    const double deduction = span * radius - length;
    if (!(deduction >= 0.0)) return std::nullopt;  // also refuses NaN
    return deduction;
}

std::optional<double> tableDeduction(std::optional<std::int32_t> tenths) {
    if (!tenths) return std::nullopt;
    return *tenths / 10.0;
}

}  // namespace

double shellRotTaper(double t) {
    const double s = std::min(t, 1.0 - t);
    if (s >= 0.2) return 1.0;
    return (1.0 - std::cos(s * std::numbers::pi / 0.2)) / 2.0;
}

DecayDeduction decayAreaDeduction(int original, const Area& area, const DecayReferenceSet& set) {
    DecayDeduction deduction;
    switch (area.kind) {
        case Kind::ShellRot:
            deduction.rule = "ZUNO tapered contour";
            deduction.inches = shellRotDeduction(original, area);
            break;
        case Kind::ExteriorPocket:
            deduction.rule = "RUS T2";
            deduction.inches = tableDeduction(decayAreaTableValue(original, area, set));
            break;
        case Kind::EnclosedPocket:
            deduction.rule = "RUS T4";
            deduction.inches = tableDeduction(decayAreaTableValue(original, area, set));
            break;
        case Kind::HeartRot:
            if (area.first <= 10) {
                deduction.rule = "ZUNO thin-shell rule";
                deduction.inches = 0.5 * original;
                deduction.severity = 2;
            } else if (area.first < 20) {
                deduction.rule = "ZUNO thin-shell rule";
                deduction.inches = static_cast<double>((34 * original + 99) / 100);
                deduction.severity = 1;
            } else {
                deduction.rule = "RUS T3";
                deduction.inches = tableDeduction(decayAreaTableValue(original, area, set));
            }
            break;
    }
    return deduction;
}

DecayEvaluation evaluateDecayPlan(const Input& input, const DecayReferenceSet& set) {
    DecayEvaluation result;
    result.referenceVersion = set.version;
    if (input.original < 14 || input.original > 120 || input.areas.empty() || input.areas.size() > kMaximumDecayAreas) {
        result.inputsValid = false;
        result.allReferenced = false;
        result.messages.emplace_back("Enter 1 to 32 areas and a valid original circumference.");
        return result;
    }

    std::int32_t severity = 0;
    for (auto area = input.areas.begin(); area != input.areas.end(); ++area) {
        if (std::string problem = validateDecayInput(input.original, *area); !problem.empty()) {
            result.inputsValid = false;
            result.allReferenced = false;
            result.messages.push_back(std::move(problem));
            continue;
        }
        if (std::find(input.areas.begin(), area, *area) != area) {
            result.messages.emplace_back("Duplicate observation: both deductions are retained.");
        }
        const DecayDeduction deduction = decayAreaDeduction(input.original, *area, set);
        severity = std::max(severity, deduction.severity);
        if (!deduction.inches) {
            result.allReferenced = false;
            result.messages.push_back(describeDecayArea(*area) + ": reference unavailable for these dimensions.");
            continue;
        }
        result.totalDeduction += *deduction.inches;
        result.messages.push_back(
            fmt::format("{}: -{:.2f} in; {}", describeDecayArea(*area), *deduction.inches, deduction.rule));
    }

    result.tableOneValue = lookupDecayReference(set, input.tableOneE ? "T1E" : "T1D", input.original, 0, 0);
    if (!result.tableOneValue)
        result.messages.emplace_back("Table 1 comparison unavailable for this original circumference.");

    if (result.inputsValid && result.allReferenced) {
        // The small addend keeps a sum of tenths that lands on a whole number
        // from falling an inch short through rounding.
        const auto effective =
            static_cast<std::int32_t>(std::floor(std::max(input.original - result.totalDeduction, 0.0) + 0.0000001));
        result.effective = effective;
        if (100 * effective < 50 * input.original) {
            severity = 2;
        } else if (result.tableOneValue && 10 * effective <= *result.tableOneValue) {
            severity = std::max(severity, 1);
        }
        if (severity == 0) {
            result.cappedEffective = effective;
        } else {
            // The largest whole inch below half, or below 66 per cent, of the original.
            const std::int32_t percent = severity == 2 ? 50 : 66;
            result.cappedEffective = std::min(effective, (percent * input.original - 1) / 100);
        }
    }
    result.disposition = severity == 2 ? "DANGER" : severity == 1 ? "REJECT" : "";
    return result;
}

bool isDecayPlanComplete(const Input& input, const DecayReferenceSet& set) {
    const DecayEvaluation result = evaluateDecayPlan(input, set);
    return result.inputsValid && result.allReferenced && result.cappedEffective.has_value();
}

}  // namespace pole::decay
