#pragma once

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pole {

// Asks the user for a photograph file; nothing when the user cancels. The
// screens' own picker is screens::selectPhoto.
using PhotoPicker = std::function<std::optional<std::filesystem::path>(QWidget* owner)>;

}  // namespace pole
