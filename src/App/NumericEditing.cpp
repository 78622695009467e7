/*
 * Lets the user edit one numeric field of the inspection through the keypad dialog. The accepted
 * text goes into the record in memory, is saved, and only then appears on the button, so the
 * screen does not show a value that failed to save.
 */
#include "App/App.h"

#include "App/MainWindow.h"
#include "Core/NumericKeys.h"
#include "Ui/GraphicButton.h"
#include "Ui/NumericKeypad.h"
#include "Ui/Validity.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

namespace pole {

QCoro::Task<std::optional<QString>> App::numericDialog(const Inspection& record, std::string key, QString title,
                                                        std::shared_ptr<bool> estimated) {
    NumericEntry entry = makeNumericEntry(record, key);
    QCoro::Task<std::optional<QString>> shown = ui::showNumericDialog(
        std::move(entry), key, std::move(title), window.get(),
        [this](ui::ContentDialog* dialog) { return showDialog(dialog); },
        [this](const QString& text) { setStatus(text.toStdString()); }, std::move(estimated));
    co_return co_await shown;
}

QCoro::Task<void> App::editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                        QLabel* validityControl) {
    // Compared after the wait, so that the number is not written into a record loaded meanwhile.
    const std::int64_t id = inspection.id;
    QPointer<QAbstractButton> value = valueControl;
    QPointer<QLabel> validity = validityControl;
    const std::optional<QString> accepted = co_await numericDialog(inspection, key, title, nullptr);
    if (!accepted || inspection.id != id) co_return;

    // Kept for the rollback: a failed save takes back both the value and effective_basis.
    Inspection before = inspection;
    const std::string text = accepted->toStdString();
    inspection.fields[key] = text;
    // A typed value replaces the calculator's: with calculator input on record the basis becomes
    // manual-override, otherwise manual.
    if (key == "effective") {
        inspection.fields["effective_basis"] =
            inspectionFieldValue(inspection, "calculator_input").empty() ? "manual" : "manual-override";
    }
    if (!saveInspection()) {
        inspection = std::move(before);
        co_return;
    }
    if (value != nullptr) {
        value->setText(*accepted);
        value->setAccessibleName(title + QLatin1Char(' ') + *accepted);
    }
    if ((key == "original" || key == "vintage") && validity != nullptr) ui::markValidity(validity, true);
}

}  // namespace pole
