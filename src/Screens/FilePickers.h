#pragma once

#include "Screens/FileOperation.h"

#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pole::screens {

// The picker dialog of a file operation and of a PDF, as the system shows it:
// the path the user chose, or none when the user cancelled. Screens keep them
// in members that a test replaces with its own answers.
using TransferPicker = std::function<std::optional<std::filesystem::path>(QWidget* owner, FileOperation operation)>;
using PdfPicker = std::function<std::optional<std::filesystem::path>(QWidget* owner, const QString& suggestedName,
                                                                     const QString& title)>;

// The system's dialogs. The transfer picker opens an existing backup for a
// restore and saves a file of the operation's type for the rest, suggesting
// "ZUNO VESK Records." and the extension, and asks before a file is
// overwritten. The PDF picker saves a "PDF document (*.pdf)" under the
// suggested name and title, and asks before a file is overwritten.
std::optional<std::filesystem::path> showTransferDialog(QWidget* owner, FileOperation operation);
std::optional<std::filesystem::path> showPdfSaveDialog(QWidget* owner, const QString& suggestedName,
                                                       const QString& title);

// The photo picker: the file open dialog "Select image", offering "JPG and PNG
// images" (*.jpg, *.jpeg, *.png) and only existing files.
std::optional<std::filesystem::path> selectPhoto(QWidget* owner);

// The file for an operation, from the picker: none when the user cancelled.
// Throws "Select a filename with the displayed file extension." for a file of
// another type.
std::optional<std::filesystem::path> chooseTransferFile(QWidget* owner, FileOperation operation,
                                                        const TransferPicker& picker);

// The output file of a PDF, from the picker: none when the user cancelled. Any
// failure of the picker throws "Cannot open the PDF Save As dialog.".
std::optional<std::filesystem::path> choosePdfSaveFile(QWidget* owner, const QString& suggestedName,
                                                       const QString& title, const PdfPicker& picker);

// A control of a screen and whether it was enabled, so that it can be
// disabled while an operation runs and be given its state back afterwards.
struct ControlState {
    QPointer<QWidget> control;
    bool enabled = false;
};

// Appends every control (button, text box, drop-down, spin box or slider) at or
// below root, root first, then each child's tree in order.
void collectControlStates(std::vector<ControlState>& states, QWidget* root);

}  // namespace pole::screens
