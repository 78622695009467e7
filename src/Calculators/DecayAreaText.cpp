#include "Calculators/DecayAreaText.h"

#include <stdexcept>

namespace pole::decay {

namespace {

[[noreturn]] void unknownKind() { throw std::invalid_argument("Unknown decay type"); }

const char* coverageWord(int coverage) {
    if (coverage == 4) return "Full";
    if (coverage == 2) return "Half";
    return "Quarter";
}

}  // namespace

std::string describeDecayArea(const Area& area) {
    const std::string first = formatTenths(area.first);
    std::string text;
    bool sided = true;
    switch (area.kind) {
        case Kind::ShellRot:
            text = "Shell rot: " + first + " deep, " + coverageWord(area.coverage);
            sided = area.coverage != 4;  // a full ring has no side
            break;
        case Kind::ExteriorPocket:
            text = "Exterior pocket: " + first + " wide x " + formatTenths(area.second) + " deep";
            break;
        case Kind::EnclosedPocket:
            text = "Enclosed pocket: " + first + " diameter, shell " + formatTenths(area.second);
            break;
        case Kind::HeartRot:
            text = "Heart rot: " + first + " shell";
            sided = false;  // it sits at the centre
            break;
        default:
            unknownKind();
    }
    if (sided) {
        text += ' ';
        text += area.side;
    }
    return text;
}

std::string decayAreaCode(const Area& area) {
    const std::string first = formatTenths(area.first);
    switch (area.kind) {
        case Kind::ShellRot:
            return "SR " + first + " in";
        case Kind::ExteriorPocket:
            return "DP " + first + " in X " + formatTenths(area.second) + " in";
        case Kind::EnclosedPocket:
            return "EP " + first + " in VOID " + formatTenths(area.second) + " in SHELL";
        case Kind::HeartRot:
            return "HR " + first + " in SHELL";
    }
    unknownKind();
}

std::string joinDecayAreaCodes(const std::vector<Area>& areas) {
    std::string joined;
    for (const Area& area : areas) {
        if (!joined.empty()) joined += "; ";
        joined += decayAreaCode(area);
    }
    return joined;
}

}  // namespace pole::decay
