#pragma once

#include "Core/Inspection.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pole {

// The answer of a check against reference data.
struct ReferenceCheck {
    std::int32_t status = 0;  // 0 unavailable, 1 within the range, 2 outside it
    std::string message;
};

// One verified cadastral section feature: an edge (side N, S, E or W) or a
// quarter (side NE, NW, SE or SW).
struct CadastralFeature {
    // Township, range, section and side are set; the other members keep their
    // defaults and mean nothing.
    Header location;
    std::string provenance;
    std::string version;
    bool quarter = false;
    std::vector<std::pair<double, double>> vertices;  // latitude, longitude in sequence order
};

// Where the cadastral check finds its verified section geometry.
class ICadastralProvider {
public:
    virtual ~ICadastralProvider() = default;
    virtual std::vector<CadastralFeature> cadastralFeatures() const = 0;
};

// Where record validation finds the groundline dimension check.
class IStandardsProvider {
public:
    virtual ~IStandardsProvider() = default;
    virtual ReferenceCheck groundlineDimensionCheck(const Inspection& record) const = 0;
};

}  // namespace pole
