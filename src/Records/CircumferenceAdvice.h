#pragma once

#include "Core/CircumferenceReference.h"
#include "Core/ReferenceQueries.h"

#include <cstdint>
#include <string>

namespace pole {

// Whole hundredths as text with two decimals: 1234 gives "12.34", 7 "0.07".
std::string formatHundredths(std::int64_t hundredths);

// The screening of an entered groundline circumference (hundredths of an
// inch) against one published row: status 1 within the range, 2 outside it.
// A row whose height leaves no taper between the groundline and six feet (6 ft
// or less) cannot give a range: status 0 with the "unavailable" sentence.
ReferenceCheck circumferenceAdviceText(const CircumferenceReferenceRow& row, std::int32_t entered);

// The status 0 answer when no range applies.
ReferenceCheck circumferenceUnavailable(const std::string& species, const std::string& poleClass,
                                        const std::string& height);

}  // namespace pole
