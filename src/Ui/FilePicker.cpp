#include "Ui/FilePicker.h"

#include "Ui/WindowFit.h"

#include <QFileDialog>
#include <QLayout>
#include <QStringList>

namespace pole::ui {

std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker) {
    picker.setOption(QFileDialog::DontUseNativeDialog);
    // Its parts share the window's width rather than ask for more.
    if (QLayout* layout = picker.layout()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    picker.setMinimumSize(0, 0);
    fitAcrossOwningWindowWhenShown(&picker);
    if (picker.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = picker.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.front().toStdString());
}

std::optional<std::filesystem::path> pickExistingFile(QWidget* owner, const QString& title, const QString& filter) {
    QFileDialog picker(owner, title);
    picker.setFileMode(QFileDialog::ExistingFile);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setNameFilter(filter);
    return runFilePicker(picker);
}

}  // namespace pole::ui
