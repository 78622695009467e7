#pragma once

#include "Core/Inspection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole::reports {

// The two report forms. Only the method marks and the columns drawn differ;
// any value other than Customer is drawn as the legacy form.
enum class Layout : int {
    Legacy = 0,    // report layout setting "Legacy"
    Customer = 1,  // report layout setting "DVEC"
};

// One printed report line: the record's texts taken unchanged and the marks.
struct Row {
    Inspection inspection;
    std::string poleNumber;
    std::string location;
    std::string vintage;
    std::string species;
    std::string preservative;
    std::string poleClass;
    std::string height;
    std::string construction;
    std::string original;
    std::string effective;
    std::string previousTreatment;
    std::string decayThis;
    std::string decayLast;
    std::string boronCount;
    std::string superfumeCount;
    std::string remarks;
    // 0 transformers, 1 estimated vintage, 2 "Visual", 3 "Sound & Bore";
    // customer form: 4 partial without and 5 with an effective circumference,
    // 6 full excavation without and 7 with one; legacy form: 6 excavated
    // without decay, 7 decay found.
    std::array<bool, 8> marks{};
    bool rejectOrDanger = false;
    bool internalTreat = false;
    // The bytes of the decay diagram the record's "drawing_path" names, as
    // the records' source gave them; empty when it could not be read.
    std::vector<std::uint8_t> drawing;
};

// One row from one record, which the row keeps.
Row makeRow(Inspection record, Layout layout);

// The six method marks stored on the record in "tablet_method_marks" ("0"/"1"
// six times, a colon, then the snapshot of methodMarksKey), when they still
// match the record's methods and measurements; otherwise nothing.
std::optional<std::array<bool, 6>> tabletMethodMarks(const Inspection& record);

// The record's method words in ascending byte order, then "original",
// "effective", "decay_this" and "decay_last", each as a quoted string with
// '"' and '\' escaped by a backslash, all run together.
std::string methodMarksKey(const Inspection& record);

}  // namespace pole::reports
