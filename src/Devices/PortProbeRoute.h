#pragma once

namespace pole {

// The child that probes one serial port for a GPS receiver: "--gps-scan-probe",
// the port name and the baud rate. Exits 1 when either is missing, the baud rate
// is not an unsigned decimal number or the port name is not 7-bit text. Creates
// no window and writes no log line.
int runPortProbeRoute(int argc, char** argv);

}  // namespace pole
