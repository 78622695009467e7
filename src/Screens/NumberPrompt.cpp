#include "Screens/NumberPrompt.h"

#include "Core/NumericKeys.h"
#include "Screens/ScreenContext.h"
#include "Ui/NumericKeypad.h"

namespace pole::screens {

QCoro::Task<std::optional<QString>> numericDialog(ScreenContext& context, const Inspection& record, std::string key,
                                                  QString title, std::shared_ptr<bool> estimated) {
    NumericEntry entry = makeNumericEntry(record, key);
    QCoro::Task<std::optional<QString>> shown = ui::showNumericDialog(
        std::move(entry), key, std::move(title), context.window(), context.dialogPresenter(),
        [&context](const QString& text) { context.setStatus(text.toStdString()); }, std::move(estimated));
    co_return co_await shown;
}

QCoro::Task<std::optional<QString>> promptNumber(ScreenContext& context, std::string value, QString title) {
    // The record only carries the value into the keypad; it is never stored.
    Inspection carrier;
    carrier.fields["timesheet_hours"] = std::move(value);
    QCoro::Task<std::optional<QString>> shown =
        numericDialog(context, carrier, "timesheet_hours", std::move(title), nullptr);
    co_return co_await shown;
}

}  // namespace pole::screens
