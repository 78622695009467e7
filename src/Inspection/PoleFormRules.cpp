/*
 * Holds the rules of the pole form as functions on the record's text fields and its set of
 * inspection methods, apart from any control. The toggle and choose functions write to the record,
 * while the others read it or plain values and return captions, flags or sizes. States are
 * compared as exact text, so writer and reader must agree: isFlagSet expects the "1" of flagText,
 * and isDispositionChosen the caption stored by toggleDisposition.
 */
#include "Inspection/PoleFormRules.h"

#include "Calculators/ConstructionEntry.h"
#include "Core/FieldRules.h"
#include "Core/NumericEntry.h"

#include <algorithm>

namespace pole {
namespace {

// Explicit ASCII ranges keep the result independent of the locale and refuse accented letters.
bool isPoleNumberChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool isValidPoleNumberText(std::string_view text) {
    // all_of is true for an empty range, so empty text needs its own test.
    return !text.empty() && std::all_of(text.begin(), text.end(), isPoleNumberChar);
}

std::string flagText(bool checked) { return checked ? "1" : "0"; }

bool isFlagSet(const Inspection& record, const std::string& key) { return inspectionFieldValue(record, key) == "1"; }

std::string vintageButtonText(const Inspection& record) {
    const std::string& vintage = inspectionFieldValue(record, "vintage");
    return vintage.empty() ? "Set Date" : vintage;
}

bool isValidOriginalCircumference(const Inspection& record) {
    return isValidNumericEntry(NumericEntry{"original", inspectionFieldValue(record, "original"), std::nullopt});
}

std::string lastPoleText(const Inspection& previous) { return "Last Pole #: " + previous.poleNumber; }

std::string constructionButtonText(const Inspection& record) { return readConstructionSelection(record).displayText(); }

std::string inspectionMethodSummary(const Inspection& record) {
    if (record.inspectionMethods.empty()) return kNoMethodSummary;
    std::string summary;
    for (const std::string& method : record.inspectionMethods) {
        if (!summary.empty()) summary += ", ";
        summary += method;
    }
    return summary;
}

// Adding a name already in the set or removing an absent one changes nothing, so repeating a click
// state does no harm.
void toggleInspectionMethod(Inspection& record, const std::string& method, bool checked) {
    if (checked) {
        record.inspectionMethods.insert(method);
    } else {
        record.inspectionMethods.erase(method);
    }
}

// Assigning a one-name set drops the others. Unlike the toggle, clicking the chosen method again
// keeps it, so this path never leaves the set empty.
void chooseInspectionMethod(Inspection& record, const std::string& method) { record.inspectionMethods = {method}; }

bool dispositionButtonsShown(const Inspection& record) { return !record.inspectionMethods.empty(); }

void toggleDisposition(Inspection& record, const std::string& caption) {
    // Clicking REJECT while DANGER is stored replaces it. Clicking REJECT again stores empty text
    // and leaves the field present in the record.
    record.fields["disposition"] = isDispositionChosen(record, caption) ? std::string() : caption;
}

bool isDispositionChosen(const Inspection& record, const std::string& caption) {
    return inspectionFieldValue(record, "disposition") == caption;
}

std::optional<std::string> brandHelpFieldKey(std::string_view title) {
    if (title == "Orig Treat") return "preservative";
    if (title == "Species") return "species";
    return std::nullopt;
}

std::string brandReferenceWarning(const std::string& error) {
    return "Brand assets unavailable; retained reference data is shown. " + error;
}

double poleRowQuarter(double sourceWidth, double offeredWidth) {
    // A source width of 800 gives 200. With a source width of 0, an offered width of 600 gives
    // 150, so the columns do not collapse.
    return (sourceWidth > 0 ? sourceWidth : offeredWidth) / 4.0;
}

}  // namespace pole
