#include "Calculators/DecayInput.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace pole::decay {

const char* decayInputProblem(int original, const Area& area) {
    if (original < 14 || original > 120) return "Enter original circumference from 14 to 120 whole inches.";
    if (area.first < 1 || area.first > 1200 || area.second < 0 || area.second > 1200) {
        return "Enter positive dimensions, in tenths of an inch.";
    }
    if (area.side != 'N' && area.side != 'S' && area.side != 'E' && area.side != 'W') return "Select N, S, E or W.";

    const double radius = static_cast<double>(original) / (2.0 * std::numbers::pi);
    const double first = area.first / 10.0;
    const double second = area.second / 10.0;
    switch (area.kind) {
        case Kind::ShellRot:
            if (area.coverage != 1 && area.coverage != 2 && area.coverage != 4) return "Select Full, Half or Quarter.";
            if (first >= radius) return "Shell loss reaches the pole center; use manual review.";
            break;
        case Kind::HeartRot:
            if (first >= radius) return "Sound shell must be less than the pole radius.";
            break;
        case Kind::ExteriorPocket: {
            // The depth is measured from the chord of the opening and may reach at
            // most the far side of the circle.
            const bool fits = second > 0 && first < 2 * radius && second < 2 * radius &&
                              second <= radius + std::sqrt(radius * radius - first * first / 4);
            if (!fits) return "Pocket dimensions cannot fit this cross-section.";
            break;
        }
        case Kind::EnclosedPocket:
            if (second <= 0 || first / 2 + second > radius) {
                return "Pocket diameter and sound shell cannot fit this cross-section.";
            }
            break;
        default:
            // Only a cast makes another kind; nothing can measure or draw it.
            return "Unknown decay type";
    }
    return nullptr;
}

std::string validateDecayInput(int original, const Area& area) {
    const char* problem = decayInputProblem(original, area);
    return problem != nullptr ? problem : std::string();
}

std::optional<int> parseTenths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    int integer = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        integer = integer * 10 + (c - '0');
        if (integer > 1200) return std::nullopt;
    }
    if (point == std::string_view::npos) return integer * 10;
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.size() != 1 || fraction[0] < '0' || fraction[0] > '9') return std::nullopt;
    return integer * 10 + (fraction[0] - '0');
}

std::string formatTenths(int tenths) {
    // Wide enough that the magnitude of the lowest int has a place.
    const std::int64_t value = tenths;
    const std::int64_t magnitude = value < 0 ? -value : value;
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) text += "." + std::to_string(magnitude % 10);
    return text;
}

}  // namespace pole::decay
