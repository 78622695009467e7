#include "Configuration/InspectionTimeZone.h"

#include "Configuration/TimeZones.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <stdexcept>

namespace pole {

std::int32_t toInspectionTimeZone(std::string_view windowsId, std::chrono::sys_time<std::chrono::milliseconds> utc) {
    if (!isSupportedTimeZone(windowsId)) throw std::runtime_error("Select a supported US time zone.");
    const QTimeZone zone(QByteArray::fromStdString(ianaTimeZoneId(windowsId)));
    if (!zone.isValid()) throw std::runtime_error("Selected time zone is unavailable on this system.");
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc.time_since_epoch().count(), Qt::UTC);
    if (!instant.isValid()) throw std::runtime_error("Cannot convert inspection time to the selected time zone.");
    return zone.offsetFromUtc(instant) / 60;
}

}  // namespace pole
