#pragma once

#include "Devices/GpsClock.h"

#include <string>
#include <vector>

namespace pole {

// The rates a port probe tries, in order: the requested one, the port's
// current one, then 9600, 4800, 115200, 38400, 19200 and 57600; each once and
// only the supported serial rates.
std::vector<unsigned> probeBaudCandidates(unsigned requested, unsigned current);

// The work of one probe child: listens on the port at each candidate rate for
// 1.6 s, and for at least sixteen reads of up to 100 ms (ListeningWindow), to
// what arrives after the rate was set, and answers the first rate at which a
// checksum-valid NMEA sentence arrived, or 1 when none did or the port could
// not be used. The port's settings are put back as they were found.
int probeGpsPort(const std::string& port, unsigned baud, const GpsClock& clock = systemGpsClock());

}  // namespace pole
