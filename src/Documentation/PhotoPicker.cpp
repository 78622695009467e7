/*
 * Shows a modal dialog for one existing file and returns its path, or nothing when it is
 * dismissed; the filter goes by file name only, so the content still has to be checked on reading.
 */
#include "Documentation/PhotoPicker.h"

#include <QFileDialog>
#include <QStringList>

namespace pole {

std::optional<std::filesystem::path> selectPhoto(QWidget* owner) {
    QFileDialog dialog(owner, QStringLiteral("Select image"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("JPG and PNG images (*.jpg *.jpeg *.png)"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return std::filesystem::path(files.front().toStdString());
}

}  // namespace pole
