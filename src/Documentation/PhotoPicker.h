#pragma once

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pole {

// Asks the user for a photograph file; nothing when the user cancels.
using PhotoPicker = std::function<std::optional<std::filesystem::path>(QWidget* owner)>;

// The file open dialog "Select image", modal to the owner, offering "JPG and
// PNG images" (*.jpg, *.jpeg, *.png) and only existing files.
std::optional<std::filesystem::path> selectPhoto(QWidget* owner);

}  // namespace pole
