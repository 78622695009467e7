#pragma once

#include "Core/Inspection.h"

#include <array>
#include <string>

namespace pole {

// The items of the Boron Rods and SuperFume quantity choices.
inline constexpr std::array<const char*, 7> kTreatmentQuantityItems{"", "3", "4", "5", "6", "7", "8"};

// What a quantity choice shows for an older record that stored only that the
// treatment was applied; never stored, and not an item of the choice.
inline constexpr const char* kLegacyApplied = "legacy-applied";
inline constexpr const char* kLegacyAppliedPlaceholder = "Applied";
inline constexpr const char* kLegacyAppliedTooltip = "Previously recorded as applied; quantity was not recorded.";

// The yes/no field that older records kept for the quantity's treatment:
// "boron" for "boron_count", "superfume" for "superfume_count"; empty for
// any other key.
std::string legacyTreatmentField(const std::string& quantityKey);

// True when the quantity is empty while its legacy field is exactly "1".
bool isLegacyApplied(const Inspection& record, const std::string& quantityKey);

// The choice's current value: kLegacyApplied for a legacy-applied record, else
// the stored quantity.
std::string treatmentQuantityDisplay(const Inspection& record, const std::string& quantityKey);

// Stores a quantity ("" or one digit 3 to 8) under "boron_count" or
// "superfume_count" and drops the legacy field, which the quantity replaces.
// Any other key or value throws "Treatment quantity must be blank or 3 through
// 8." and leaves the record unchanged.
void setTreatmentQuantity(Inspection& record, const std::string& quantityKey, const std::string& value);

}  // namespace pole
