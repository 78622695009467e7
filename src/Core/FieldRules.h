#pragma once

#include "Core/Inspection.h"
#include "Core/NumericEntry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Every problem of the record's pole data, one sentence each, in the order of
// the checks; empty when the record may be completed. Never throws.
std::vector<std::string> validateInspection(const Inspection& record);

// Warnings the user may pass: effective circumference against original minus
// decay, the utility's warning percent, and a calculator result that no longer
// matches the record. Tolerance in hundredths of an inch.
std::vector<std::string> checkEffectiveCircumference(const Inspection& record, std::int32_t warningPercent,
                                                     std::int32_t toleranceHundredths);

// Keys whose keypad takes a decimal point.
bool allowsDecimal(const NumericEntry& entry);
bool isPriceField(const NumericEntry& entry);

// Whether the keypad may accept the entry's value for its key.
bool isValidNumericEntry(const NumericEntry& entry);

// Four digits from 1880 through the current UTC year.
bool isValidVintage(std::string_view text);

}  // namespace pole
