#pragma once

#include <QCoroTask>

class QWidget;

namespace pole {
struct DataToggle;
}

namespace pole::screens {

class ScreenContext;

// The data controls of the settings screen, in a dialog: a picture button per
// data feature that turns it on or off and stores the settings at once, the
// switch for several inspection methods, and DISMISS.
class DataControlsDialog {
public:
    explicit DataControlsDialog(ScreenContext& context);

    // Nothing while another operation or dialog is open. A failure is logged.
    QCoro::Task<void> show();

private:
    QWidget* dataToggleButton(const DataToggle& toggle);

    ScreenContext& context_;
};

}  // namespace pole::screens
