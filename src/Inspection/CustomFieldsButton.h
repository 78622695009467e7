#pragma once

#include "Configuration/CustomFieldLayout.h"
#include "Configuration/DeviceSettings.h"

#include <functional>
#include <vector>

namespace pole {

// Whether the pole screen offers CUSTOM FIELDS: always when grounding,
// clearances or EDM are on (the layout is then not read); otherwise when the
// layout holds at least one field. A failure of loadLayout reaches the caller.
bool customFieldsButtonShown(const DeviceSettings& settings,
                             const std::function<std::vector<CustomFieldDefinition>()>& loadLayout);

}  // namespace pole
