#pragma once

#include "Devices/GpsClock.h"

namespace pole {

// The child that probes one serial port for a GPS receiver: "--gps-scan-probe",
// the port name and the baud rate. An exit status keeps only 8 bits, so the
// rate found is printed on standard output as decimal digits and a newline,
// with the exit status 0; the status is 1 when nothing was found and when the
// port or the rate is missing, the rate is not an unsigned decimal number or
// the port name is not 7-bit text. Creates no window and writes no log line.
int runPortProbeRoute(int argc, char** argv, const GpsClock& clock = systemGpsClock());

}  // namespace pole
