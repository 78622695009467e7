/*
 * Builds the texts that decide whether a pole record may be completed or left: errors that block,
 * warnings that can be accepted, and the dialog for the circumference screening. An empty error or
 * warning text means there is nothing to report. An acceptance is tied to the inputs through the
 * signature: warningsNeedAcknowledgement compares it with the copy held in the record, so a
 * changed input asks again.
 */
#include "Inspection/ContinueChecks.h"

#include "Core/FieldRules.h"
#include "Core/HeaderValidation.h"
#include "Inspection/CustomFieldValues.h"

#include <exception>

namespace pole {

std::string completionErrorText(const Inspection& record) {
    std::string errors = validateHeader(record, true);
    for (const std::string& message : validateInspection(record)) errors += message + "\n";
    return errors;
}

std::string continueErrorText(const Inspection& record,
                              const std::function<std::vector<CustomFieldDefinition>()>& loadLayout) {
    std::string errors = completionErrorText(record);
    // One try spans both the layout read and the loop, so the first exception ends the custom
    // field checks while the errors gathered before it are kept. With three bad fields only the
    // first is reported.
    try {
        for (const CustomFieldDefinition& definition : loadLayout()) {
            validateCustomFieldValue(definition, customFieldValueText(definition, record), true);
        }
    } catch (const std::exception& error) {
        errors += error.what();
        errors += "\n";
    }
    return errors;
}

std::string continueWarningText(const Inspection& record, std::int32_t warningPercent,
                                const ReferenceCheck& groundline) {
    std::string warnings;
    for (const std::string& message : checkEffectiveCircumference(record, warningPercent, 1))
        warnings += message + "\n";
    // Any other status adds nothing here, so a groundline check that could not be made does not
    // show up as a warning.
    if (groundline.status == 2) warnings += groundline.message + "\n";
    return warnings;
}

std::string warningSignature(const Inspection& record, std::int32_t warningPercent,
                             const std::string& groundlineMessage) {
    std::string signature;
    for (const char* key :
         {"original", "effective", "decay_this", "decay_last", "disposition", "species", "class", "height"}) {
        // The bar after each value keeps neighbours apart: without it "1" then "23" would sign the
        // same as "12" then "3".
        signature += inspectionFieldValue(record, key) + "|";
    }
    return signature + std::to_string(warningPercent) + groundlineMessage;
}

bool warningsNeedAcknowledgement(const Inspection& record, const std::string& warnings, const std::string& signature) {
    return !warnings.empty() && inspectionFieldValue(record, kWarningAcknowledgementField) != signature;
}

std::optional<std::pair<std::string, std::string>> screeningDialog(const ReferenceCheck& screening,
                                                                   const std::string& referenceLoadError) {
    // Status 1 passes and 2 is a real range failure. Every other status counts as unavailable, and
    // only then can the load error explain it.
    if (screening.status == 1) return std::nullopt;
    if (screening.status == 2) return std::pair{std::string("Circumference out of range"), screening.message};
    std::string message = screening.message;
    if (!referenceLoadError.empty()) message += " Reference loading: " + referenceLoadError;
    return std::pair{std::string("Circumference check unavailable"), message};
}

}  // namespace pole
