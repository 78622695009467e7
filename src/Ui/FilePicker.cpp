#include "Ui/FilePicker.h"

#include "Ui/WindowFit.h"

#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QStringList>

namespace pole::ui {
namespace {

// Fits the picker into its owner's window whenever it is shown.
class PickerFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            fitIntoOwningWindow(static_cast<QWidget*>(watched), true, false);
        }
        return false;
    }
};

}  // namespace

std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker) {
    picker.setOption(QFileDialog::DontUseNativeDialog);
    // Its parts share the window's width rather than ask for more.
    if (QLayout* layout = picker.layout()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    picker.setMinimumSize(0, 0);
    auto* fit = new PickerFit(&picker);
    picker.installEventFilter(fit);
    const int answer = picker.exec();
    picker.removeEventFilter(fit);
    delete fit;
    if (answer != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = picker.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace pole::ui
