#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QFileDialog>
#include <QString>

class QComboBox;
class QEvent;
class QFontMetrics;
class QShowEvent;
class QWidget;

namespace pole::ui {

class VirtualKeyboard;

// The program's own file dialog, made for a finger: every control at least
// kTouchMinimum either way with icons of the program's own, one list of
// folders and files, inside the window that owns it and as wide, the window's
// on-screen keyboard (when it is switched on) below it for the file name, and
// the question before a file is replaced asked in a dialog of the program's own.
// It starts in the folder a picker was last left in, else the user's documents
// folder.
class TouchFileDialog : public QFileDialog {
    Q_OBJECT

public:
    TouchFileDialog(QWidget* owner, const QString& title);
    ~TouchFileDialog() override;

    void accept() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void adaptParts();
    void giveFolderBoxTheWidth(QComboBox* folder);

    bool adapted_ = false;
    std::unique_ptr<VirtualKeyboard> keyboard_;
};

// A picker for the owner, prepared as above.
std::unique_ptr<QFileDialog> makeFilePicker(QWidget* owner, const QString& title);

// Runs a prepared file dialog, modal to its owner, inside the owner's window.
// The first file the user chose, or nothing when the user cancelled. The
// chosen file's folder is where the next picker starts.
std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker);

// The same for an existing file, under the title, offering the name filter
// ("Description (*.ext ...)").
std::optional<std::filesystem::path> pickExistingFile(QWidget* owner, const QString& title, const QString& filter);

// What the picker's folder box shows of the folder in width pixels: the whole
// path when it fits, else its last parts after an ellipsis ("…/Documents"),
// else the end of the last part.
QString folderBoxText(const QString& folder, const QFontMetrics& metrics, int width);

// Where the next picker starts: the folder a file was last chosen in while it
// still exists, else the user's documents folder (the home folder without one).
QString filePickerStartFolder();

}  // namespace pole::ui
