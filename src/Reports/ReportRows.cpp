#include "Reports/ReportRows.h"

#include "Calculators/ConstructionEntry.h"
#include "Core/Text.h"

#include <algorithm>
#include <utility>

namespace pole::reports {

namespace {

bool isRejectOrDanger(const std::string& disposition) { return disposition == "REJECT" || disposition == "DANGER"; }

// Empty after trimming, or a number that reads as zero.
bool blankOrZero(const std::string& text) {
    if (trimWhitespace(text).empty()) return true;
    const std::optional<std::int32_t> value = parseDecimal(text);
    return value && *value == 0;
}

bool positive(const std::string& text) {
    const std::optional<std::int32_t> value = parseDecimal(text);
    return value && *value > 0;
}

void appendQuoted(std::string& out, const std::string& text) {
    out.push_back('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

void setMethodMarks(Row& row, const Inspection& record, Layout layout) {
    const auto has = [&record](const char* word) { return record.inspectionMethods.count(word) != 0; };
    auto& marks = row.marks;
    marks[2] = has("Visual");
    marks[3] = has("Sound & Bore") || has("Sound and Bore");
    if (layout != Layout::Customer) {
        const bool excavated = has("Partial Excavate") || has("Excavate") || has("Full Excavate");
        marks[6] = excavated && blankOrZero(row.decayThis);
        marks[7] = positive(row.decayThis);
    } else if (row.rejectOrDanger) {
        // A condemned pole is reported as sounded and bored, whatever was ticked.
        marks[2] = false;
        marks[3] = true;
    } else {
        const bool partial = has("Partial Excavate") || has("Partial");
        const bool full = has("Excavate") || has("Full Excavate") || has("Excavated") || has("EXCAVATED");
        marks[4] = partial && blankOrZero(row.effective);
        marks[5] = partial && positive(row.effective);
        marks[6] = full && blankOrZero(row.effective);
        marks[7] = full && positive(row.effective);
    }

    // Marks set on the tablet win while the record is unchanged since.
    if (const std::optional<std::array<bool, 6>> stored = tabletMethodMarks(record)) {
        const auto& m = *stored;
        marks[2] = m[0];
        marks[3] = m[1];
        marks[4] = m[2];
        marks[5] = m[3];
        if (layout == Layout::Customer) {
            marks[6] = m[4];
            marks[7] = m[5];
        } else {
            marks[6] = m[4] || m[2];
            marks[7] = m[5] || m[3];
        }
    }
}

}  // namespace

Row makeRow(Inspection record, Layout layout) {
    const auto field = [&record](const char* key) { return inspectionFieldValue(record, key); };
    Row row;
    row.poleNumber = record.poleNumber;
    row.location = record.header.location;
    row.vintage = field("vintage");
    row.species = field("species");
    row.preservative = field("preservative");
    row.poleClass = field("class");
    row.height = field("height");
    row.construction = readConstructionSelection(record).displayText();
    row.original = field("original");
    row.effective = field("effective");
    row.previousTreatment = field("previous_treatment");
    row.decayThis = field("decay_this");
    row.decayLast = field("decay_last");
    row.boronCount = field("boron_count");
    row.superfumeCount = field("superfume_count");
    row.marks[0] = field("transformers") == "1";
    row.marks[1] = field("estimated") == "1";
    row.rejectOrDanger = isRejectOrDanger(field("disposition"));
    row.internalTreat = field("internal_treat") == "1";
    setMethodMarks(row, record, layout);
    row.remarks = row.rejectOrDanger ? field("disposition") + " " + record.notes : record.notes;
    row.inspection = std::move(record);
    return row;
}

std::optional<std::array<bool, 6>> tabletMethodMarks(const Inspection& record) {
    const std::string& stored = inspectionFieldValue(record, "tablet_method_marks");
    if (stored.size() <= 6 || stored[6] != ':') return std::nullopt;
    if (std::string_view(stored).substr(7) != methodMarksKey(record)) return std::nullopt;
    std::array<bool, 6> marks{};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (stored[i] != '0' && stored[i] != '1') return std::nullopt;
        marks[i] = stored[i] == '1';
    }
    return marks;
}

std::string methodMarksKey(const Inspection& record) {
    std::string key;
    for (const std::string& method : record.inspectionMethods) appendQuoted(key, method);
    for (const char* name : {"original", "effective", "decay_this", "decay_last"}) {
        appendQuoted(key, inspectionFieldValue(record, name));
    }
    return key;
}

}  // namespace pole::reports
