#pragma once

#include "Core/Inspection.h"
#include "Core/ReferenceQueries.h"

#include <string>

namespace pole {

// The outcome of checking a record's position against its header location.
struct CadastralCheckOutcome {
    // The check was switched on and the header's location is complete.
    bool applicable = false;
    CadastralCheckResult result;
    // Identifies the inputs and the outcome, so that a warning once accepted
    // is not shown again for the same situation; empty when not applicable.
    std::string signature;
};

// Checks the record's GPS position against the verified features of the
// section its header names, within the tolerance in metres. Provider failures
// become a status-0 result; nothing is thrown.
CadastralCheckOutcome checkCadastralLocation(const ICadastralProvider& provider, const Inspection& record, bool enabled,
                                             double toleranceMeters);

// Matches a position against every verified feature: status 1 when a feature
// of the header's location lies within the tolerance, 2 when such features
// exist but all lie farther away, 0 when none does. The nearest feature is
// kept as a suggestion only when it lies within the tolerance. Provider
// errors propagate.
CadastralCheckResult matchCadastralGeometry(const ICadastralProvider& provider, const Header& header, double latitude,
                                            double longitude, double toleranceMeters);

// Distance in metres from the position to the feature's edges: 0 inside a
// quarter polygon, infinity for a feature with no segment.
double distanceToPolyline(const CadastralFeature& feature, double latitude, double longitude);

}  // namespace pole
