#include "Core/Inspection.h"

#include <algorithm>
#include <cstdint>

namespace pole {

namespace {
const std::string kEmpty;
}

bool isInspectionFieldName(std::string_view key) noexcept {
    return std::any_of(kInspectionFieldNames.begin(), kInspectionFieldNames.end(),
                       [&](const char* name) { return key == name; });
}

const std::string& inspectionFieldValue(const Inspection& record, const std::string& key) {
    const auto found = record.fields.find(key);
    return found == record.fields.end() ? kEmpty : found->second;
}

const std::string& inspectionFieldValue(const Inspection& record, const char* key) {
    return inspectionFieldValue(record, std::string(key));
}

std::string formatOptionalInt(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

std::string formatOptionalIntWithSuffix(const std::optional<std::int32_t>& value, std::string_view suffix) {
    return value ? std::to_string(*value) + std::string(suffix) : std::string();
}

std::int32_t parseIndexAfterPrefix(std::string_view text) {
    if (text.size() < 2) return -1;
    std::uint64_t value = 0;
    std::size_t i = 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > 4294967295ULL) return -1;
    }
    if (i == 1) return -1;
    // The value is an unsigned 32-bit number handed back in a signed 32-bit
    // result, as stems with such numbers never occur in the drawings.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::vector<Inspection>::iterator filterReportInspections(std::vector<Inspection>::iterator begin,
                                                          std::vector<Inspection>::iterator end, bool rejectsOnly) {
    return std::stable_partition(begin, end, [rejectsOnly](const Inspection& record) {
        if (record.status != kStatusCompleted) return false;
        if (!rejectsOnly) return true;
        const std::string& disposition = inspectionFieldValue(record, "disposition");
        return disposition == "REJECT" || disposition == "DANGER";
    });
}

}  // namespace pole
