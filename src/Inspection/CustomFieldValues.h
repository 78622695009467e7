#pragma once

#include "Configuration/CustomFieldLayout.h"
#include "Core/Inspection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pole {

// The stored value of a custom field as text, by its kind's storage family: a
// whole number in decimal, a decimal as the shortest text that reads back the
// same (plain or exponent form, whichever is shorter: 2.5, 100, 1e+05), text as
// stored, yes/no as "1" or "0"; "" when the slot holds no value.
std::string customFieldValueText(const CustomFieldDefinition& definition, const Inspection& record);

// The values of the custom fields screen put into the record, in the order its
// BACK checks them: first the standard text fields by key ("EDM", "clearance",
// "reading1"; trimmed, a blank one removed), then every custom field in layout
// order (empty stores no value; required fields are left to continuing).
// customValue gives the text of custom field n as its control holds it.
// Throws the first refusal: "EDM must be a whole number from 0 to 20000.",
// "Enter a measurement in the allowed range." or the custom field's own
// sentence; nothing is changed then.
Inspection applyCustomFieldValues(Inspection record, const std::map<std::string, std::string>& standardTexts,
                                  const std::vector<CustomFieldDefinition>& definitions,
                                  const std::function<std::string(std::uint64_t number)>& customValue);

}  // namespace pole
