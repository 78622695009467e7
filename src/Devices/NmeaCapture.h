#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The sentences a receiver sent for one instant, as recorded.
struct NmeaEpoch {
    std::string timeField;  // hhmmss[.ss] of its position sentences; empty when none had one
    std::string bytes;      // its lines with their own line ends
};

// A recorded capture in epochs, in order. An epoch begins with the first
// sentence that carries a time (GGA, GNS, RMC, GLL, GST or ZDA) other than
// the epoch's own, or with a position sentence (GGA, GNS, RMC, GLL) without
// the epoch's time whose address the epoch holds already; other sentences
// belong to the epoch they follow.
// Lines beginning with '#' are the capture's notes and left out; anything
// else is kept as it stands, however malformed.
std::vector<NmeaEpoch> splitNmeaEpochs(std::string_view capture);

}  // namespace pole
