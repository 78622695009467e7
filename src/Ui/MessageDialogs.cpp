#include "Ui/MessageDialogs.h"

#include "Platform/AppFolders.h"
#include "Ui/Accessibility.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace pole::ui {
namespace {

constexpr double kPictureSize = 80;

// Deletes the dialog once the caller is done with it, however that ends.
struct DialogDisposal {
    QPointer<ContentDialog> dialog;
    ~DialogDisposal() {
        if (dialog != nullptr) {
            dialog->deleteLater();
        }
    }
};

void hideIfAlive(const QPointer<ContentDialog>& dialog) {
    if (dialog != nullptr) {
        dialog->hide();
    }
}

QCoro::Task<void> reportInBackground(QPointer<QWidget> parent, QString title, QString message, bool handheld,
                                     ShowDialog show) {
    try {
        QCoro::Task<void> shown = showMessage(parent, std::move(title), std::move(message), handheld, std::move(show));
        co_await shown;
    } catch (...) {
        // Nobody waits for a report; a report that cannot be shown is dropped.
    }
}

}  // namespace

std::filesystem::path defaultDismissIcon() {
    try {
        return assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized" / "dismiss.png";
    } catch (const std::exception&) {
        return {};  // the button works without its picture
    }
}

ContentDialog* makeMessageDialog(QWidget* parent, const QString& title, const QString& message, bool handheld) {
    auto* dialog = new ContentDialog(parent);
    dialog->setTitle(title);
    auto* text = new QLabel(message);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAccessibleName(message);
    dialog->setContent(text);
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    if (handheld && title == QStringLiteral("Sync did not finish")) {
        graphicalDismiss(dialog);
    }
    return dialog;
}

QCoro::Task<void> showMessage(QWidget* parent, QString title, QString message, bool handheld, ShowDialog show) {
    DialogDisposal disposal{makeMessageDialog(parent, title, message, handheld)};
    ContentDialog* dialog = disposal.dialog;
    QCoro::Task<DialogResult> shown = show(dialog);
    co_await shown;
}

void reportFailure(QWidget* parent, QString title, QString message, bool handheld, ShowDialog show) {
    reportInBackground(QPointer<QWidget>(parent), std::move(title), std::move(message), handheld, std::move(show));
}

std::shared_ptr<bool> graphicalConfirmation(ContentDialog* dialog, QWidget* panel,
                                            const std::filesystem::path& continueIcon, const QString& continueCaption,
                                            const std::filesystem::path& dismissIcon) {
    dialog->setPrimaryButtonText(QString());
    dialog->setCloseButtonText(QString());
    auto confirmed = std::make_shared<bool>(false);
    const QPointer<ContentDialog> weak(dialog);

    GraphicButton* continueButton = graphicButton(continueIcon, continueCaption, kPictureSize);
    onClick(continueButton, [confirmed, weak] {
        *confirmed = true;
        hideIfAlive(weak);
    });
    GraphicButton* dismissButton = graphicButton(dismissIcon.empty() ? defaultDismissIcon() : dismissIcon,
                                                 QStringLiteral("Dismiss without continuing"), kPictureSize);
    onClick(dismissButton, [weak] { hideIfAlive(weak); });

    auto* row = new Grid();
    row->setSpacing(0, 8);
    row->defineColumns({1.0, 1.0});
    row->defineRows(1);
    row->append(continueButton, 0, 0);
    row->append(dismissButton, 0, 1);
    appendToPanel(panel, row);
    dialog->setContent(panel);
    return confirmed;
}

void graphicalDismiss(ContentDialog* dialog) {
    QWidget* former = dialog->takeContent();
    dialog->setCloseButtonText(QString());
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (former != nullptr) {
        layout->addWidget(former);
    }
    GraphicButton* dismiss = graphicButton(defaultDismissIcon(), QStringLiteral("Dismiss"), kPictureSize);
    const QPointer<ContentDialog> weak(dialog);
    onClick(dismiss, [weak] { hideIfAlive(weak); });
    layout->addWidget(dismiss);
    dialog->setContent(panel);
}

}  // namespace pole::ui
