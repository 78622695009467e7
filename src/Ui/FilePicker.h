#pragma once

#include <filesystem>
#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

namespace pole::ui {

// Runs a prepared file dialog, modal to its owner: the program's own dialog
// rather than the platform's, as wide as the owner's window and inside it. The
// first file the user chose, or nothing when the user cancelled.
std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker);

// The same for an existing file, under the title, offering the name filter
// ("Description (*.ext ...)").
std::optional<std::filesystem::path> pickExistingFile(QWidget* owner, const QString& title, const QString& filter);

}  // namespace pole::ui
