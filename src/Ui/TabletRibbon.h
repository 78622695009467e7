#pragma once

#include <functional>
#include <string>
#include <string_view>

class QMenuBar;

namespace pole::ui {

// The menu bar of the window content: "FILE", "FORMS" and "SETTINGS", each item
// carrying its action key, which a click passes to command.
QMenuBar* tabletRibbon(std::function<void(std::string key)> command);

// Item states for the current screen: "sync" is hidden while sync is disabled
// and enabled only with stored credentials; "timesheet" is disabled on the
// timesheet screen; every other keyed item is enabled.
void updateRibbonItems(QMenuBar* ribbon, std::string_view screenKey, bool credentialsAvailable, bool syncDisabled);

}  // namespace pole::ui
