#pragma once

#include "Devices/GpsMonitor.h"

#include <cstdint>

namespace pole::test {

// What a running GPS monitor shows with a 3D fix south of the equator on
// 2024-05-01 at 12:00:00 UTC (7 satellites used, 9 in view), its latest bytes
// a second older than steadyNow (steady clock, nanoseconds).
inline GpsMonitorStatus monitorWithFix(std::int64_t steadyNow) {
    GpsMonitorStatus status;
    status.running = true;
    status.baud = 4800;
    status.bytesReceived = 1234;
    status.statusText = "Receiving NMEA on COM5 at 4800 baud";
    GpsReading fix;
    fix.latitude = -33.5;
    fix.longitude = 151.25;
    fix.utcTime = "2024-05-01T12:00:00Z";
    fix.satellitesUsed = 7;
    status.fix = fix;
    status.fixText = "3D";
    status.satellites.resize(9);
    status.speedKmh = 0.0;
    status.courseDegrees = 87.0;
    status.altitudeMeters = 262.0;
    status.hdop = 1.2;
    status.pdop = 2.1;
    status.vdop = 1.7;
    status.validSentences = 42;
    status.invalidSentences = 3;
    status.lastDataTime = steadyNow - 1'000'000'000;
    return status;
}

}  // namespace pole::test
