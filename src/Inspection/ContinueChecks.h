#pragma once

#include "Configuration/CustomFieldLayout.h"
#include "Core/Inspection.h"
#include "Core/ReferenceQueries.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// What stops a record from being completed: the header sentences (location
// required), then each field message followed by a line feed.
std::string completionErrorText(const Inspection& record);

// What stops the record from leaving the pole screen: the completion errors,
// then the first custom field that the layout rejects (or the layout's own
// read failure), its sentence followed by a line feed.
std::string continueErrorText(const Inspection& record,
                              const std::function<std::vector<CustomFieldDefinition>()>& loadLayout);

// Warnings the inspector may continue past: each effective circumference
// warning and a groundline below its minimum, each followed by a line feed.
std::string continueWarningText(const Inspection& record, std::int32_t warningPercent,
                                const ReferenceCheck& groundline);

// Identifies the inputs of the warnings: the eight circumference and pole
// fields and the warning percent joined by "|", then the groundline message.
std::string warningSignature(const Inspection& record, std::int32_t warningPercent,
                             const std::string& groundlineMessage);

// The record field that remembers, in memory only, the warning set last accepted.
inline constexpr const char* kWarningAcknowledgementField = "warning_ack";

// True when warnings must be shown: there are some, and this set was not the
// one last accepted for the record.
bool warningsNeedAcknowledgement(const Inspection& record, const std::string& warnings, const std::string& signature);

// The dialog the circumference screening asks for, as title and text; none
// when the original lies within the reference range. The failure of the
// reference import at launch, when there was one, is added to an unavailable
// screening.
std::optional<std::pair<std::string, std::string>> screeningDialog(const ReferenceCheck& screening,
                                                                   const std::string& referenceLoadError);

}  // namespace pole
