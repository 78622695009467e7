#include "Calculators/ConstructionEntry.h"

#include "Core/Text.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

namespace {

constexpr const char* kManualTextMessage = "Use up to 15 letters, numbers, spaces, periods, or dashes.";

bool contains(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The record keeps its codes in lists that are cut at commas and whose items
// lose their blanks at both ends when read back: such a code would come back
// as other codes.
bool isStorableCode(const std::string& code) {
    return code.find(',') == std::string::npos && trimWhitespace(code) == code;
}

std::string joinCodes(const std::vector<std::string>& codes) {
    std::string text;
    for (const auto& code : codes) {
        if (!text.empty()) text += ", ";
        text += code;
    }
    return text;
}

}  // namespace

bool isValidManualConstruction(const std::string& text) {
    if (text.size() > 15) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
               c == '-';
    });
}

void ConstructionEntry::add(const std::string& code) {
    if (code.empty()) return;
    if (manual) {
        codes.clear();
        manualText.clear();
        manual = false;
    }
    if (contains(codes, code)) return;
    if (codes.size() < 3) {
        codes.push_back(code);
        return;
    }
    codes.resize(3);
    codes[2] = code;
}

void ConstructionEntry::setManual(std::string text) {
    if (!isValidManualConstruction(text)) throw std::invalid_argument(kManualTextMessage);
    manual = true;
    manualText = std::move(text);
    codes.clear();
}

std::string ConstructionEntry::displayText() const { return manual ? manualText : joinCodes(codes); }

void ConstructionEntry::apply(Inspection& record) const {
    if (manual && !isValidManualConstruction(manualText)) throw std::invalid_argument(kManualTextMessage);
    if (!manual && codes.size() > 3) throw std::invalid_argument("Select at most three construction codes.");
    if (!manual && !std::all_of(codes.begin(), codes.end(), isStorableCode)) {
        throw std::invalid_argument("Construction codes cannot contain commas or begin or end with spaces.");
    }

    record.constructionCodes = manual ? std::set<std::string>{} : std::set<std::string>(codes.begin(), codes.end());
    record.fields["construction_mode"] = manual ? "manual" : "codes";
    record.fields["construction_manual"] = manual ? manualText : std::string();
    record.fields["construction_order"] = manual ? std::string() : joinCodes(codes);
    record.fields.erase("construction_extra");
}

ConstructionEntry readConstructionSelection(const Inspection& record) {
    ConstructionEntry entry;
    if (inspectionFieldValue(record, "construction_mode") == "manual") {
        entry.manual = true;
        entry.manualText = inspectionFieldValue(record, "construction_manual");
        return entry;
    }
    const std::string& order = inspectionFieldValue(record, "construction_order");
    for (const auto& piece : splitFields(order, ',')) {
        const std::string code = trimWhitespace(piece);
        if (record.constructionCodes.count(code) != 0 && !contains(entry.codes, code)) entry.codes.push_back(code);
    }
    for (const auto& code : record.constructionCodes) {
        if (!contains(entry.codes, code)) entry.codes.push_back(code);
    }
    if (entry.codes.empty() && !order.empty()) {
        entry.manual = true;
        entry.manualText = order;
    }
    return entry;
}

}  // namespace pole
