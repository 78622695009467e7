#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace pole::ui {

// Asks where a PDF is to be saved; nothing when the user cancels.
using PdfSavePicker = std::function<std::optional<std::filesystem::path>(QWidget* owner, const QString& suggestedName,
                                                                         const QString& title)>;

// The save dialog with the title, modal to the owner, offering "PDF document
// (*.pdf)" with the suggested file name in the user's documents folder and
// asking before an existing file is replaced. A name typed without an
// extension gets ".pdf"; any other extension is kept. Throws "Cannot open the
// PDF Save As dialog." when the dialog cannot be shown or its choice cannot be
// read.
std::optional<std::filesystem::path> choosePdfSaveFile(QWidget* owner, const QString& suggestedName,
                                                       const QString& title);

}  // namespace pole::ui
