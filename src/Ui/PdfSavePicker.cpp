#include "Ui/PdfSavePicker.h"

#include "Core/Files.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

#include <stdexcept>

namespace pole::ui {

std::optional<std::filesystem::path> choosePdfSaveFile(QWidget* owner, const QString& suggestedName,
                                                       const QString& title) {
    constexpr const char* kUnavailable = "Cannot open the PDF Save As dialog.";
    try {
        QFileDialog dialog(owner, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("PDF document (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
        dialog.setDirectory(folder);
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty()) throw std::runtime_error(kUnavailable);
        return pathFromUtf8(chosen.front().toStdString());
    } catch (const std::exception&) {
        throw std::runtime_error(kUnavailable);
    }
}

}  // namespace pole::ui
