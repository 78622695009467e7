#include "Core/NumericKeys.h"

#include "Core/FieldRules.h"
#include "Core/Text.h"

namespace pole {

NumericEntry makeNumericEntry(const Inspection& record, const std::string& key) {
    NumericEntry entry;
    entry.key = key;
    entry.value = inspectionFieldValue(record, key);
    entry.originalCircumference = parseDigits(inspectionFieldValue(record, "original"));
    if (key == "vintage" && entry.value.empty()) {
        entry.value = "19";
    }
    return entry;
}

void appendDecimalPoint(NumericEntry& entry) {
    if (!allowsDecimal(entry) || entry.value.find('.') != std::string::npos) {
        return;
    }
    if (entry.value.empty()) {
        entry.value = "0";
    }
    entry.value += '.';
}

bool appendDigit(NumericEntry& entry, char digit) {
    if (digit < '0' || digit > '9') {
        return false;
    }
    const std::string& text = entry.value;
    bool room = false;
    if (entry.key == "vintage") {
        room = text.size() < 4;
    } else if (allowsDecimal(entry)) {
        const std::size_t point = text.find('.');
        if (point == std::string::npos) {
            room = text.size() < (isPriceField(entry) ? 7u : 3u);
        } else {
            room = text.size() - point - 1 < 2;
        }
    } else {
        room = text.size() < 3;
    }
    if (room) {
        entry.value += digit;
    }
    return room;
}

}  // namespace pole
