#include "FeatureUi/ConstructionWorkflow.h"

#include "Ui/ContentDialog.h"
#include "Ui/Grid.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// The number of a construction within its family: all nine are offered,
// whether or not a drawing of that number is installed.

namespace pole::ui {

QCoro::Task<int> ConstructionWorkflow::familyDialog(char letter) {
    QPointer<ContentDialog> shown = dialog(QString(QChar::fromLatin1(letter)) + QStringLiteral(" Construction"));
    const Finisher finisher{shown, std::make_shared<int>(0)};

    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* numbers = new Grid();
    numbers->setSpacing(12, 12);
    numbers->defineColumns({1, 1, 1});
    numbers->defineRows(3);
    for (int number = 1; number <= 9; ++number) {
        QPushButton* button = action(QString::number(number), Plain);
        QObject::connect(button, &QPushButton::clicked, button, [finisher, number] { finisher.finish(number); });
        numbers->append(button, (number - 1) / 3, (number - 1) % 3);
    }
    layout->addWidget(numbers);

    QPushButton* cancel = action(QStringLiteral("Cancel"), Plain);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [finisher] { finisher.finish(0); });
    layout->addWidget(cancel);

    shown->setContent(panel);
    QCoro::Task<void> presented = present(shown);
    co_await presented;
    co_return *finisher.result;
}

}  // namespace pole::ui
