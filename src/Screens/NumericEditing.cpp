#include "Screens/PoleScreen.h"

#include "Screens/NumberPrompt.h"
#include "Screens/ScreenContext.h"
#include "Ui/GraphicButton.h"
#include "Ui/Validity.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

namespace pole::screens {

QCoro::Task<std::optional<QString>> PoleScreen::numericDialog(const Inspection& record, std::string key, QString title,
                                                              std::shared_ptr<bool> estimated) {
    return screens::numericDialog(context_, record, std::move(key), std::move(title), std::move(estimated));
}

QCoro::Task<void> PoleScreen::editNumericField(std::string key, QString title, QAbstractButton* valueControl,
                                               QLabel* validityControl) {
    Inspection& inspection = context_.inspection();
    const std::int64_t id = inspection.id;
    QPointer<QAbstractButton> value = valueControl;
    QPointer<QLabel> validity = validityControl;
    QCoro::Task<std::optional<QString>> asked = numericDialog(inspection, key, title, nullptr);
    const std::optional<QString> accepted = co_await asked;
    if (!accepted || inspection.id != id) co_return;

    Inspection before = inspection;
    const std::string text = accepted->toStdString();
    inspection.fields[key] = text;
    if (key == "effective") {
        inspection.fields["effective_basis"] =
            inspectionFieldValue(inspection, "calculator_input").empty() ? "manual" : "manual-override";
    }
    if (!context_.saveInspection()) {
        inspection = std::move(before);
        co_return;
    }
    if (value != nullptr) {
        value->setText(*accepted);
        value->setAccessibleName(title + QLatin1Char(' ') + *accepted);
    }
    if ((key == "original" || key == "vintage") && validity != nullptr) ui::markValidity(validity, true);
}

}  // namespace pole::screens
