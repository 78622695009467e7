#pragma once

#include "Core/Inspection.h"

#include <string>
#include <vector>

namespace pole {

// The construction of a pole as recorded: up to three codes in the order they
// were chosen, or one short manual text.
struct ConstructionEntry {
    std::vector<std::string> codes;
    std::string manualText;  // meaningful only when manual is set
    bool manual = false;

    // Adds a code: an empty code is ignored, a manual entry becomes a code
    // entry, a repeated code changes nothing, and a fourth distinct code
    // replaces the third.
    void add(const std::string& code);

    // Makes the entry the manual text. Throws std::invalid_argument
    // "Use up to 15 letters, numbers, spaces, periods, or dashes." and leaves
    // the entry as it was when the text breaks the manual text rule.
    void setManual(std::string text);

    // The manual text, or the codes joined with ", ".
    std::string displayText() const;

    // Writes the selection into the record (memory only). Throws
    // std::invalid_argument and leaves the record untouched when the entry
    // breaks the manual text rule, holds more than three codes, or holds a
    // code with a comma or with blanks at either end (it would not read back).
    void apply(Inspection& record) const;
};

// At most 15 bytes of ASCII letters, digits, space, period and hyphen.
bool isValidManualConstruction(const std::string& text);

// The record's current selection: the ordered codes of "construction_order"
// that are among its construction codes, then the remaining codes in set
// order; or the manual text. Never fails.
ConstructionEntry readConstructionSelection(const Inspection& record);

}  // namespace pole
