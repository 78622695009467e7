#include "Screens/FilePickers.h"

#include "Ui/FilePicker.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <exception>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr;
}

}  // namespace

std::optional<fs::path> showTransferDialog(QWidget* owner, FileOperation operation) {
    const FileOperationInfo& info = fileOperationInfo(operation);
    std::unique_ptr<QFileDialog> picker = ui::makeFilePicker(owner, QString::fromUtf8(info.pickerTitle));
    picker->setNameFilter(
        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(info.filterName), QString::fromUtf8(info.filterPattern)));
    picker->setDefaultSuffix(QString::fromUtf8(info.extension));
    if (info.savePicker) {
        picker->setAcceptMode(QFileDialog::AcceptSave);
        picker->setFileMode(QFileDialog::AnyFile);
        picker->selectFile(QString::fromStdString(suggestedTransferFileName(operation)));
    } else {
        picker->setAcceptMode(QFileDialog::AcceptOpen);
        picker->setFileMode(QFileDialog::ExistingFile);
    }
    return ui::runFilePicker(*picker);
}

std::optional<fs::path> showPdfSaveDialog(QWidget* owner, const QString& suggestedName, const QString& title) {
    std::unique_ptr<QFileDialog> picker = ui::makeFilePicker(owner, title);
    picker->setNameFilter(QStringLiteral("PDF document (*.pdf)"));
    picker->setDefaultSuffix(QStringLiteral("pdf"));
    picker->setAcceptMode(QFileDialog::AcceptSave);
    picker->setFileMode(QFileDialog::AnyFile);
    picker->selectFile(suggestedName);
    return ui::runFilePicker(*picker);
}

std::optional<fs::path> selectPhoto(QWidget* owner) {
    return ui::pickExistingFile(owner, QStringLiteral("Select image"),
                                QStringLiteral("JPG and PNG images (*.jpg *.jpeg *.png)"));
}

std::optional<fs::path> chooseTransferFile(QWidget* owner, FileOperation operation, const TransferPicker& picker) {
    std::optional<fs::path> chosen = picker(owner, operation);
    if (chosen) checkTransferFileExtension(*chosen, operation);
    return chosen;
}

std::optional<fs::path> choosePdfSaveFile(QWidget* owner, const QString& suggestedName, const QString& title,
                                          const PdfPicker& picker) {
    try {
        return picker(owner, suggestedName, title);
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot open the PDF Save As dialog.");
    }
}

void collectControlStates(std::vector<ControlState>& states, QWidget* root) {
    if (root == nullptr) return;
    if (isControl(root)) states.push_back({root, root->isEnabled()});
    for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        collectControlStates(states, child);
    }
}

}  // namespace pole::screens
