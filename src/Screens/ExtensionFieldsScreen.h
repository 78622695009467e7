#pragma once

namespace pole::screens {

class ScreenContext;

// The custom fields screen of the current record: the standard measurements
// that are switched on (grounding, clearance, EDM) and the deployment's ten
// custom fields, two to a row. BACK stores them when every value reads and
// goes back to the pole screen.
class ExtensionFieldsScreen {
public:
    explicit ExtensionFieldsScreen(ScreenContext& context);

    // Throws when the custom field layout cannot be read; the screen on the
    // page then stays as it was.
    void show();
    // Grounding, clearance or EDM is switched on: the screen shows its
    // standard measurements.
    bool hasStandardCustomFields() const;

private:
    ScreenContext& context_;
};

}  // namespace pole::screens
