#pragma once

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace pole::screens {

class ScreenContext;

// The editor of one setting of the handheld settings screen, in a dialog: the
// inspector in a text box; the time zone, the serial port or the GPS source in
// a list. "Save and go back" stores the choice through the one settings save;
// the settings screen is built again either way.
class HandheldSettingEditor {
public:
    // ports lists the serial ports to offer; rebuild shows the settings screen again.
    HandheldSettingEditor(ScreenContext& context, std::function<std::vector<std::string>()> ports,
                          std::function<void()> rebuild);

    // Nothing while another operation or dialog is open. A failure is logged.
    QCoro::Task<void> edit(std::string key);

private:
    ScreenContext& context_;
    std::function<std::vector<std::string>()> ports_;
    std::function<void()> rebuild_;
};

}  // namespace pole::screens
