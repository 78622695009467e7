#pragma once

#include "Configuration/ExportDefinitions.h"

#include <cstdint>

namespace pole::test {

// The export definition the reliability tests write with: a few record
// fields of each kind, and for Access a photograph.
ExportDefinition reliabilityExportDefinition(std::int32_t format);

}  // namespace pole::test
