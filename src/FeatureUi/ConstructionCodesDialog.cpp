#include "FeatureUi/ConstructionWorkflow.h"

#include "Ui/ContentDialog.h"
#include "Ui/Style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

// The hub of the workflow: the working selection, the families, Accept,
// Cancel, Clear, the workflow's notice and Manual Entry; the help icon beside
// the title opens the drawings.

namespace pole::ui {
namespace {

QLabel* wrappedText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

QCoro::Task<int> ConstructionWorkflow::mainDialog() {
    const QString title = QStringLiteral("Construction Codes");
    QPointer<ContentDialog> shown = dialog(title);
    const Finisher finisher{shown, std::make_shared<int>(Cancel)};
    const std::weak_ptr<ConstructionWorkflow> workflow = weak_from_this();

    auto* titleArea = new QWidget();
    auto* titleLayout = new QHBoxLayout(titleArea);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(12);
    QLabel* titleText = wrappedText(title);
    titleText->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    titleLayout->addWidget(titleText, 1);
    QAbstractButton* help = helpButton();
    titleLayout->addWidget(help, 0, Qt::AlignRight | Qt::AlignTop);
    shown->setTitleArea(titleArea);
    QObject::connect(help, &QAbstractButton::clicked, help, [finisher] { finisher.finish(Help); });

    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QLabel* selection = wrappedText(QString::fromStdString(entry.displayText()));
    selection->setAlignment(Qt::AlignHCenter);
    selection->setAccessibleName(QStringLiteral("Selected construction"));
    layout->addWidget(selection);

    QList<QWidget*> families;
    for (const auto& [letter, choice] : {std::pair{"A", FamilyA}, std::pair{"B", FamilyB}, std::pair{"C", FamilyC}}) {
        QPushButton* family = action(QString::fromLatin1(letter), Plain);
        QObject::connect(family, &QPushButton::clicked, family,
                         [finisher, choice = choice] { finisher.finish(choice); });
        families << family;
    }
    layout->addWidget(row(families));

    QPushButton* accept = action(QStringLiteral("Accept"), Green);
    layout->addWidget(accept);
    QPushButton* cancel = action(QStringLiteral("Cancel"), Plain);
    QPushButton* clear = action(QStringLiteral("Clear"), Red);
    layout->addWidget(row({cancel, clear}));

    QLabel* notice = wrappedText(QString::fromStdString(message));
    notice->setAccessibleName(QStringLiteral("Construction notice"));
    notice->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(colour::errorRed)));
    notice->setVisible(!message.empty());
    layout->addWidget(notice);

    QPushButton* manual = action(QStringLiteral("Manual Entry"), Yellow);
    layout->addWidget(manual);

    const QPointer<QLabel> noticeShown = notice;
    QObject::connect(accept, &QPushButton::clicked, accept, [finisher, workflow, noticeShown] {
        const std::shared_ptr<ConstructionWorkflow> self = workflow.lock();
        if (self == nullptr) return;
        bool stored = false;
        try {
            stored = self->commit && self->commit(self->entry);
        } catch (const std::exception&) {
            stored = false;
        }
        if (stored) {
            finisher.finish(Accept);
        } else if (noticeShown != nullptr) {
            noticeShown->setText(
                QStringLiteral("Unable to save construction codes. Check the application status and try again."));
            noticeShown->setVisible(true);
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, cancel, [finisher] { finisher.finish(Cancel); });
    const QPointer<QLabel> selectionShown = selection;
    QObject::connect(clear, &QPushButton::clicked, clear, [workflow, selectionShown] {
        if (const std::shared_ptr<ConstructionWorkflow> self = workflow.lock()) self->entry = ConstructionEntry{};
        if (selectionShown != nullptr) selectionShown->clear();
    });
    QObject::connect(manual, &QPushButton::clicked, manual, [finisher] { finisher.finish(ManualEntry); });

    shown->setContent(panel);
    QCoro::Task<void> presented = present(shown);
    co_await presented;
    co_return *finisher.result;
}

}  // namespace pole::ui
