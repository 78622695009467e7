#include "Calculators/DecayOutline.h"

#include "Calculators/DecayEvaluation.h"
#include "Calculators/DecayPlanText.h"

#include <cmath>
#include <numbers>

namespace pole::decay {

namespace {

using std::numbers::pi;
using Outline = std::vector<Point>;

double sideAngle(char side) {
    switch (side) {
        case 'N':
            return -pi / 2;
        case 'S':
            return pi / 2;
        case 'W':
            return pi;
        default:
            return 0.0;
    }
}

Point polar(double radius, double angle) { return {radius * std::cos(angle), radius * std::sin(angle)}; }

Outline shellRotOutline(double radius, const Area& area) {
    constexpr int kSteps = 180;
    const double span = area.coverage * 2 * pi * 0.25;
    const double depth = area.first / 10.0;
    const double side = sideAngle(area.side);
    Outline outline;
    outline.reserve(2 * (kSteps + 1));
    for (int i = 0; i <= kSteps; ++i) {
        outline.push_back(polar(radius, (static_cast<double>(i) / kSteps - 0.5) * span + side));
    }
    for (int n = kSteps; n >= 0; --n) {
        const double t = static_cast<double>(n) / kSteps;
        const double weight = area.coverage == 4 ? 1.0 : shellRotTaper(t);
        outline.push_back(polar(radius - depth * weight, (t - 0.5) * span + side));
    }
    return outline;
}

// Worked out with p pointing from the centre towards the pocket's side and q
// across it, then turned onto that side.
Outline exteriorPocketOutline(double radius, const Area& area) {
    constexpr int kSteps = 120;
    const double half = area.first / 20.0;
    const double depth = area.second / 10.0;
    const double chord = std::sqrt(radius * radius - half * half);
    const double side = sideAngle(area.side);
    const double c = std::cos(side);
    const double s = std::sin(side);
    auto turned = [&](double p, double q) { return Point{p * c - q * s, q * c + p * s}; };

    Outline outline;
    outline.reserve(2 * (kSteps + 1));
    for (int k = 0; k <= kSteps; ++k) {
        const double q = (static_cast<double>(k) / 60 - 1) * half;
        outline.push_back(turned(std::sqrt(radius * radius - q * q), q));
    }
    for (int n = kSteps; n >= 0; --n) {
        const double psi = n * pi / kSteps;
        outline.push_back(turned(chord - std::sin(psi) * depth, -half * std::cos(psi)));
    }
    return outline;
}

Outline circularAreaOutline(double radius, const Area& area) {
    constexpr int kPoints = 180;
    double rho = radius - area.first / 10.0;  // heart rot: inside the sound shell
    double offset = 0.0;
    if (area.kind == Kind::EnclosedPocket) {
        rho = area.first / 20.0;
        offset = radius - area.second / 10.0 - rho;
    }
    const Point centre = polar(offset, sideAngle(area.side));
    Outline outline;
    outline.reserve(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const double alpha = k * 2 * pi / kPoints;
        outline.push_back({rho * std::cos(alpha) + centre.x, rho * std::sin(alpha) + centre.y});
    }
    return outline;
}

// In pole radii, and never outside the pole: a point beyond the surface is
// moved onto it along its ray.
void toRadii(Outline& outline, double radius) {
    for (Point& point : outline) {
        point.x /= radius;
        point.y /= radius;
        const double distance = std::hypot(point.x, point.y);
        if (distance > 1.0) {
            point.x /= distance;
            point.y /= distance;
        }
    }
}

}  // namespace

CalculatorLayer decayAreaOutline(const Input& input) {
    const double radius = input.original / (2 * pi);
    CalculatorLayer layer;
    if (!(radius > 0.0)) return layer;
    for (const Area& area : input.areas) {
        if (!validateDecayInput(input.original, area).empty()) continue;
        Outline outline;
        switch (area.kind) {
            case Kind::ShellRot:
                outline = shellRotOutline(radius, area);
                break;
            case Kind::ExteriorPocket:
                outline = exteriorPocketOutline(radius, area);
                break;
            case Kind::EnclosedPocket:
            case Kind::HeartRot:
                outline = circularAreaOutline(radius, area);
                break;
        }
        toRadii(outline, radius);
        layer.push_back(std::move(outline));
    }
    return layer;
}

}  // namespace pole::decay

namespace pole {

CalculatorLayer readCalculatorLayer(const Inspection& record) {
    if (inspectionFieldValue(record, "calculator_layer") != "1") return {};
    return decay::decayAreaOutline(decay::decodeCalculatorInput(inspectionFieldValue(record, "calculator_input")));
}

}  // namespace pole
