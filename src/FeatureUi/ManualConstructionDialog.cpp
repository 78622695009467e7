#include "FeatureUi/ConstructionWorkflow.h"

#include "Ui/ContentDialog.h"
#include "Ui/TextFilter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <string>

// A short free construction text for a pole that no family code describes.
// Unlike the other dialogs it stores by itself: Commit hands the manual
// selection to the workflow's commit, and the dialog closes once it is stored.

namespace pole::ui {
namespace {

constexpr std::size_t kManualLimit = 15;
const QString kLimitSentence = QStringLiteral("Use up to 15 letters, numbers, spaces, periods, or dashes.");

// The selection as text to start from: the manual text, or the codes with a
// space between them, keeping only the characters a manual text may hold.
std::string initialManualText(const ConstructionEntry& entry) {
    std::string source;
    if (entry.manual) {
        source = entry.manualText;
    } else {
        for (const std::string& code : entry.codes) {
            if (!source.empty()) source += ' ';
            source += code;
        }
    }
    std::string kept;
    for (const char c : source) {
        if (kept.size() < kManualLimit && isValidManualConstruction(std::string(1, c))) kept += c;
    }
    return kept;
}

}  // namespace

QCoro::Task<bool> ConstructionWorkflow::manualDialog() {
    QPointer<ContentDialog> shown = dialog(QStringLiteral("Manual Entry"));
    const Finisher finisher{shown, std::make_shared<int>(0)};
    const std::weak_ptr<ConstructionWorkflow> workflow = weak_from_this();

    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QLabel(QStringLiteral("Construction codes"));
    header->setTextFormat(Qt::PlainText);
    auto* box = new QLineEdit(QString::fromStdString(initialManualText(entry)));
    box->setAccessibleName(QStringLiteral("Construction codes"));
    box->setMinimumHeight(48);
    box->setMaxLength(static_cast<int>(kManualLimit));
    header->setBuddy(box);
    auto* fieldLayout = new QVBoxLayout();
    fieldLayout->setSpacing(4);
    fieldLayout->addWidget(header);
    fieldLayout->addWidget(box);
    layout->addLayout(fieldLayout);

    auto* note = new QLabel();
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setAccessibleName(QStringLiteral("Manual entry message"));
    layout->addWidget(note);

    // A change that would break the rule is refused whole, pasted text too.
    const QPointer<QLabel> message = note;
    setBeforeChangeFilter(box, [message](const QString& proposed) {
        if (isValidManualConstruction(proposed.toStdString())) return true;
        if (message != nullptr) message->setText(kLimitSentence);
        return false;
    });
    QObject::connect(box, &QLineEdit::textChanged, note, [message] {
        if (message != nullptr) message->clear();
    });

    QPushButton* cancel = action(QStringLiteral("Cancel"), Plain);
    QPushButton* commitButton = action(QStringLiteral("Commit"), Green);
    layout->addWidget(row({cancel, commitButton}));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [finisher] { finisher.finish(0); });
    const QPointer<QLineEdit> typed = box;
    QObject::connect(commitButton, &QPushButton::clicked, commitButton, [finisher, workflow, typed, message] {
        const std::shared_ptr<ConstructionWorkflow> self = workflow.lock();
        if (self == nullptr || typed == nullptr || message == nullptr) return;
        try {
            ConstructionEntry manual = self->entry;
            manual.setManual(typed->text().toStdString());
            if (self->commit && self->commit(manual)) {
                finisher.finish(1);
            } else {
                message->setText(QStringLiteral("Unable to save. Check the application status and try again."));
            }
        } catch (const std::exception& failure) {
            message->setText(QString::fromUtf8(failure.what()));
        }
    });

    shown->setContent(panel);
    QCoro::Task<void> presented = present(shown);
    co_await presented;
    co_return *finisher.result == 1;
}

}  // namespace pole::ui
