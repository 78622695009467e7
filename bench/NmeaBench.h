#pragma once

#include "Measure.h"

namespace pole::bench {

// NMEA framing and parsing in sentences per second, for the fix parser of
// the capture and for the GPS screen's status decoder, against its limit:
// reading the same bytes, in the same pieces, line by line with no parsing.
void measureNmea(const Options& options, const Runs& runs);

}  // namespace pole::bench
