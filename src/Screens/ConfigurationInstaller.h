#pragma once

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pole::screens {

class ScreenContext;

// The system's file picker for a VESK.cfg archive, modal over the owner; no
// path when the user cancels.
std::optional<std::filesystem::path> pickConfigurationPath(QWidget* owner);

// Puts a VESK.cfg archive chosen by the user on the device as the new active
// configuration set, after a full check and the user's confirmation, and
// brings the running application up to date with it. Started without being
// awaited; it shows every failure itself under "Configuration not installed"
// and leaves the active configuration as it was when the commit did not
// happen.
// pick asks the user for the archive.
QCoro::Task<void> installConfiguration(ScreenContext& context,
                                       std::function<std::optional<std::filesystem::path>(QWidget* owner)> pick);

}  // namespace pole::screens
