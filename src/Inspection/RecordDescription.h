#pragma once

#include "Core/Inspection.h"

#include <string>

namespace pole {

// The texts of one record's card on the home screen.
struct RecordDescription {
    std::string mapLine;
    std::string locationLine;
    std::string poleLine;
    std::string methodsLine;
    std::string notesLine;
    bool alert = false;  // disposition "REJECT" or "DANGER", exactly
};

RecordDescription recordDescription(const Inspection& record);

// The line height of the card's detail text, in device-independent pixels.
inline constexpr double kSummaryLineHeight = 20.0;

// How many lines the card's detail text may show: exactly as many as the pole
// line and the methods take at their measured height, at least one. The notes
// only fill the rest of the last line.
int summaryLineLimit(double measuredHeight);

}  // namespace pole
