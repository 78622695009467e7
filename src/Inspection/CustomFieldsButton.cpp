/*
 * Decides whether the custom fields button is offered, testing the three settings first so that
 * the layout is read only when none of them is on.
 */
#include "Inspection/CustomFieldsButton.h"

namespace pole {

bool customFieldsButtonShown(const DeviceSettings& settings,
                             const std::function<std::vector<CustomFieldDefinition>()>& loadLayout) {
    if (settings.GroundingEnabled || settings.ClearancesEnabled || settings.EdmEnabled) return true;
    return !loadLayout().empty();
}

}  // namespace pole
