/*
 * Reads and writes treatment quantities while still understanding records that stored only a
 * yes/no mark. The mapping from quantity key to old field also serves as the list of accepted
 * keys, because an empty result means the key is unknown.
 */
#include "Inspection/TreatmentQuantity.h"

#include <stdexcept>

namespace pole {

std::string legacyTreatmentField(const std::string& quantityKey) {
    if (quantityKey == "boron_count") return "boron";
    if (quantityKey == "superfume_count") return "superfume";
    return {};
}

bool isLegacyApplied(const Inspection& record, const std::string& quantityKey) {
    const std::string legacy = legacyTreatmentField(quantityKey);
    return !legacy.empty() && inspectionFieldValue(record, quantityKey).empty() &&
           inspectionFieldValue(record, legacy) == "1";
}

std::string treatmentQuantityDisplay(const Inspection& record, const std::string& quantityKey) {
    return isLegacyApplied(record, quantityKey) ? kLegacyApplied : inspectionFieldValue(record, quantityKey);
}

void setTreatmentQuantity(Inspection& record, const std::string& quantityKey, const std::string& value) {
    const std::string legacy = legacyTreatmentField(quantityKey);
    // The size test comes first, so value[0] exists and "35" is refused.
    const bool allowedValue = value.empty() || (value.size() == 1 && value[0] >= '3' && value[0] <= '8');
    // Both checks come before the first write, so a throw leaves the record as it was.
    if (legacy.empty() || !allowedValue) {
        throw std::runtime_error("Treatment quantity must be blank or 3 through 8.");
    }
    record.fields[quantityKey] = value;
    record.fields.erase(legacy);
}

}  // namespace pole
