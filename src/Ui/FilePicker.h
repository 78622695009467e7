#pragma once

#include <filesystem>
#include <optional>

class QFileDialog;

namespace pole::ui {

// Runs a prepared file dialog, modal to its owner: the program's own dialog
// rather than the platform's, as wide as the owner's window and inside it. The
// first file the user chose, or nothing when the user cancelled.
std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker);

}  // namespace pole::ui
