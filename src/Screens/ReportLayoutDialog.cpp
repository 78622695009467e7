#include "Screens/ReportLayoutDialog.h"

#include "Diagnostics/DiagnosticLog.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsSave.h"
#include "Ui/ContentDialog.h"
#include "Ui/TouchButtons.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>
#include <string>

namespace pole::screens {
namespace {

struct LayoutChoice {
    const char* value;  // stored in settings.xml
    const char* label;  // shown
};
constexpr LayoutChoice kChoices[] = {{"Legacy", "Legacy"}, {"DVEC", "w/ PARTIAL"}};

}  // namespace

QCoro::Task<void> reportLayoutDialog(ScreenContext& context) {
    if (context.dialogOpen() || context.busy()) co_return;
    try {
        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
        dialog->setTitle(QStringLiteral("Report Layout"));
        dialog->setCloseButtonText(QStringLiteral("Dismiss"));
        auto* panel = new QWidget();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* group = new QButtonGroup(panel);
        group->setObjectName(QStringLiteral("ReportLayout"));
        // The settings message cannot show over this dialog: a failed save is
        // told here instead.
        auto* failure = new QLabel();
        failure->setTextFormat(Qt::PlainText);
        failure->setWordWrap(true);
        failure->setStyleSheet(QStringLiteral("color: rgb(190, 0, 0);"));
        failure->hide();

        for (const LayoutChoice& choice : kChoices) {
            auto* button = new ui::TouchRadioButton(QString::fromUtf8(choice.label));
            button->setAccessibleName(button->text());
            group->addButton(button);
            // Selected before the handler is attached: building the dialog stores nothing.
            button->setChecked(context.settings().ReportLayout == choice.value);
            layout->addWidget(button);
        }
        layout->addWidget(failure);
        // Attached once every button stands, so that no selection of the build reaches it.
        const QList<QAbstractButton*> buttons = group->buttons();
        for (int index = 0; index < buttons.size(); ++index) {
            QAbstractButton* button = buttons[index];
            const std::string value = kChoices[index].value;
            QObject::connect(button, &QAbstractButton::toggled, button,
                             [&context, group, button, failure, value](bool on) {
                                 if (!on) return;
                                 DeviceSettings changed = context.settings();
                                 changed.ReportLayout = value;
                                 saveSettings(context, changed);
                                 if (context.settings().ReportLayout == value) {
                                     failure->hide();
                                     return;
                                 }
                                 // Not stored: neither choice shows as selected.
                                 group->setExclusive(false);
                                 button->setChecked(false);
                                 group->setExclusive(true);
                                 if (context.frame() != nullptr && context.frame()->statusText != nullptr) {
                                     failure->setText(context.frame()->statusText->text());
                                     failure->show();
                                 }
                             });
        }
        dialog->setContent(panel);
        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        co_await shown;
        if (dialog != nullptr) dialog->deleteLater();
    } catch (const std::exception& failure) {
        logDiagnostic(std::string("Report layout dialog ended: ") + failure.what());
    }
}

}  // namespace pole::screens
