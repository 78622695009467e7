#include "Reports/PlotPositions.h"

#include <algorithm>
#include <cmath>

namespace pole::reports {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSmallestSpan = 1e-12;

struct Fix {
    std::size_t row;
    double latitude;
    double longitude;  // 0 to 360
};

bool usable(const GpsReading& reading) {
    return std::isfinite(reading.latitude) && std::isfinite(reading.longitude) && std::fabs(reading.latitude) <= 90 &&
           std::fabs(reading.longitude) <= 180;
}

// The longitude that follows the widest gap between neighbours around the circle.
double westernEdge(std::vector<double> longitudes) {
    std::sort(longitudes.begin(), longitudes.end());
    double widest = -1;
    double edge = longitudes.front();
    for (std::size_t i = 0; i < longitudes.size(); ++i) {
        const bool last = i + 1 == longitudes.size();
        const double gap = last ? longitudes.front() + 360 - longitudes[i] : longitudes[i + 1] - longitudes[i];
        if (gap > widest) {
            widest = gap;
            edge = last ? longitudes.front() : longitudes[i + 1];
        }
    }
    return edge;
}

}  // namespace

std::vector<PlotPosition> plotPositions(const std::vector<Row>& rows, std::size_t first, std::size_t end) {
    std::vector<Fix> fixes;
    std::vector<double> longitudes;
    double latitudeSum = 0;
    for (std::size_t i = first; i < std::min(end, rows.size()); ++i) {
        const std::optional<GpsReading>& gps = rows[i].inspection.gps;
        if (!gps || !usable(*gps)) continue;
        const double longitude = gps->longitude < 0 ? gps->longitude + 360 : gps->longitude;
        fixes.push_back({i, gps->latitude, longitude});
        longitudes.push_back(longitude);
        latitudeSum += gps->latitude;
    }
    if (fixes.empty()) return {};

    const double edge = westernEdge(longitudes);
    const double shrink = std::cos(latitudeSum / static_cast<double>(fixes.size()) * kPi / 180);
    std::vector<PlotPosition> positions;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const Fix& fix : fixes) {
        const double longitude = fix.longitude < edge ? fix.longitude + 360 : fix.longitude;
        const double x = (longitude - edge) * shrink;
        const double y = fix.latitude;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        positions.push_back({fix.row, x, y});
    }

    const double span = std::max(maxX - minX, maxY - minY);
    const double centreX = (minX + maxX) / 2;
    const double centreY = (minY + maxY) / 2;
    for (PlotPosition& position : positions) {
        if (span > kSmallestSpan) {
            position.x = std::clamp(0.5 + (position.x - centreX) / span, 0.0, 1.0);
            position.y = std::clamp(0.5 - (position.y - centreY) / span, 0.0, 1.0);
        } else {
            position.x = 0.5;
            position.y = 0.5;
        }
    }
    return positions;
}

}  // namespace pole::reports
