#include "Ui/FilePicker.h"

#include "Core/Files.h"
#include "Ui/WindowFit.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLayout>
#include <QSortFilterProxyModel>
#include <QStringList>

namespace pole::ui {

namespace {

// Leaves out the files the program writes its outputs through (a backup or
// an export cut off half-way leaves one behind): never one to choose.
class WithoutTemporaries final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || !isTemporaryOutputName(files->fileName(index).toStdString());
    }
};

}  // namespace

std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker) {
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setProxyModel(new WithoutTemporaries(&picker));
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
