#include "Devices/CadastralCheck.h"

#include "Core/NumberText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace pole {

namespace {

constexpr double kEarthRadiusMeters = 6371008.8;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

// Distance from the origin to the segment from p to q.
double distanceToSegment(PlanePoint p, PlanePoint q) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double length2 = dx * dx + dy * dy;
    double t = 0.0;
    if (length2 != 0.0) t = std::clamp(-(p.x * dx + p.y * dy) / length2, 0.0, 1.0);
    return std::hypot(p.x + t * dx, p.y + t * dy);
}

// Ray casting along the positive x axis from the origin.
bool containsOrigin(const std::vector<PlanePoint>& ring) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const PlanePoint& a = ring[i];
        const PlanePoint& b = ring[j];
        if ((a.y > 0) != (b.y > 0) && a.x - (b.x - a.x) * a.y / (b.y - a.y) > 0) inside = !inside;
    }
    return inside;
}

bool sameLocation(const Header& entered, const Header& feature) {
    return entered.township == feature.township && entered.rangeNumber == feature.rangeNumber &&
           entered.section == feature.section && entered.townshipDirection == feature.townshipDirection &&
           entered.rangeDirection == feature.rangeDirection && (entered.side.empty() || entered.side == feature.side);
}

bool isValidPosition(const GpsReading& reading) {
    return std::isfinite(reading.latitude) && std::isfinite(reading.longitude) && reading.latitude >= -90.0 &&
           reading.latitude <= 90.0 && reading.longitude >= -180.0 && reading.longitude <= 180.0;
}

std::int32_t orZero(const std::optional<std::int32_t>& value) { return value.value_or(0); }

}  // namespace

double distanceToPolyline(const CadastralFeature& feature, double latitude, double longitude) {
    const double scaleX = std::cos(latitude * kRadiansPerDegree) * kRadiansPerDegree * kEarthRadiusMeters;
    std::vector<PlanePoint> points;
    points.reserve(feature.vertices.size());
    for (const auto& [lat, lon] : feature.vertices) {
        points.push_back({scaleX * (lon - longitude), (lat - latitude) * kRadiansPerDegree * kEarthRadiusMeters});
    }
    if (feature.quarter && points.size() >= 3 && containsOrigin(points)) return 0.0;

    double best = kInfinity;
    const std::size_t n = points.size();
    const std::size_t segments = feature.quarter ? n : (n == 0 ? 0 : n - 1);
    for (std::size_t i = 0; i < segments; ++i) {
        best = std::min(best, distanceToSegment(points[i], points[(i + 1) % n]));
    }
    return best;
}

CadastralCheckResult matchCadastralGeometry(const ICadastralProvider& provider, const Header& header, double latitude,
                                            double longitude, double toleranceMeters) {
    CadastralCheckResult result;
    double best = kInfinity;
    bool outside = false;
    for (const CadastralFeature& feature : provider.cadastralFeatures()) {
        if (feature.vertices.size() < 2 || (feature.quarter && feature.vertices.size() < 3)) continue;
        const double distance = distanceToPolyline(feature, latitude, longitude);
        if (distance < best) {
            best = distance;
            result.nearest = feature.location;
        }
        if (!sameLocation(header, feature.location)) continue;
        if (distance <= toleranceMeters) {
            result.status = 1;
            result.message = "Within tolerance of verified local section-side geometry. Source: " + feature.provenance +
                             "; version " + feature.version;
            result.nearest.reset();
            return result;
        }
        outside = true;
    }
    if (outside) {
        result.status = 2;
        result.message = "GPS is outside the configured tolerance of the entered section edge or quarter.";
    } else {
        result.message = "No verified geometry covers the entered township/range/section/side.";
    }
    // A suggestion is only worth making for a feature within the tolerance.
    if (toleranceMeters < best) result.nearest.reset();
    return result;
}

CadastralCheckOutcome checkCadastralLocation(const ICadastralProvider& provider, const Inspection& record, bool enabled,
                                             double toleranceMeters) {
    CadastralCheckOutcome outcome;
    const Header& header = record.header;
    if (!enabled || !header.completeLocation()) return outcome;
    outcome.applicable = true;

    CadastralCheckResult& result = outcome.result;
    if (!record.gps) {
        result.message = "No coordinates are recorded. The cadastral location cannot be checked.";
    } else if (!isValidPosition(*record.gps)) {
        result.message = "The recorded coordinates are invalid. The cadastral location cannot be checked.";
    } else {
        try {
            result =
                matchCadastralGeometry(provider, header, record.gps->latitude, record.gps->longitude, toleranceMeters);
        } catch (const std::exception& error) {
            result = CadastralCheckResult{};
            result.message = std::string("Cadastral validation unavailable: ") + error.what();
        }
    }

    const std::string position =
        record.gps ? fmt::format("{:.17g},{:.17g}", record.gps->latitude, record.gps->longitude) : "none";
    outcome.signature =
        fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", position, orZero(header.township), header.townshipDirection,
                    orZero(header.rangeNumber), header.rangeDirection, orZero(header.section), header.side,
                    shortestDecimalText(toleranceMeters), result.status, result.message);
    if (result.nearest) {
        const Header& near = *result.nearest;
        result.message +=
            fmt::format(" Suggested: T{}{} R{}{} Section {} {}", orZero(near.township), near.townshipDirection,
                        orZero(near.rangeNumber), near.rangeDirection, orZero(near.section), near.side);
        outcome.signature += result.message;
    }
    return outcome;
}

}  // namespace pole
