#include "Screens/PoleForm.h"

#include "Inspection/PoleFormRules.h"
#include "Ui/Caption.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"
#include "Ui/Validity.h"
#include "Ui/WrappingButton.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pole::screens {
namespace {

const QColor kChosenBackground{190, 0, 0};
const QColor kChosenText{255, 255, 255};

// The controls the refresh steps restyle; the record is the one the row edits.
struct MethodRow {
    Inspection* record = nullptr;
    QPointer<ui::WrappingButton> summary;
    QPointer<QLabel> label;
    QPointer<ui::WrappingButton> reject;
    QPointer<ui::WrappingButton> danger;
    QPointer<ui::Grid> grid;
};

void refreshDispositionButtons(const MethodRow& row) {
    for (ui::WrappingButton* button : {row.reject.data(), row.danger.data()}) {
        if (button == nullptr) continue;
        const bool chosen = isDispositionChosen(*row.record, button->caption().toStdString());
        button->setColours(chosen ? kChosenBackground : ui::colour::buttonBackground,
                           chosen ? kChosenText : ui::colour::buttonForeground);
    }
}

void refreshInspectionMethods(const MethodRow& row) {
    const bool any = dispositionButtonsShown(*row.record);
    if (row.label != nullptr) ui::markValidity(row.label, any);
    if (row.summary != nullptr) row.summary->setCaption(QString::fromStdString(inspectionMethodSummary(*row.record)));
    for (ui::WrappingButton* button : {row.reject.data(), row.danger.data()}) {
        if (button == nullptr) continue;
        button->setVisible(any);
        button->parentWidget()->setVisible(any);  // the cell, so that it takes no room
    }
    if (row.grid != nullptr) {
        const double side = any ? 1 : 0;
        row.grid->defineColumns({2, side, side});
        row.grid->setSpacing(0, any ? 8 : 0);
    }
}

}  // namespace

void poleMethodRow(QWidget* panel, Inspection& record, std::function<void()> changed, bool multipleMethods) {
    auto row = std::make_shared<MethodRow>();
    row->record = &record;

    auto* grid = new ui::Grid();
    grid->defineRows(1);
    row->grid = grid;

    auto* methods = new QWidget();
    auto* layout = new QVBoxLayout(methods);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* label = new QLabel(QStringLiteral("Inspection method"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    row->label = label;
    layout->addWidget(label);

    auto* summary = new ui::WrappingButton(QString(), QMargins(8, 0, 8, 0));
    summary->setAccessibleName(QStringLiteral("Inspection method"));
    summary->setMinimumHeight(48);
    summary->setMinimumWidth(0);
    summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    summary->captionLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->summary = summary;
    auto* menu = new QMenu(summary);
    for (const char* name : kInspectionMethods) {
        const std::string method = name;
        QAction* item = menu->addAction(ui::captionText(QString::fromStdString(method)));
        if (multipleMethods) {
            item->setCheckable(true);
            item->setChecked(record.inspectionMethods.contains(method));
            QObject::connect(item, &QAction::triggered, summary, [row, changed, method](bool checked) {
                toggleInspectionMethod(*row->record, method, checked);
                changed();
                refreshInspectionMethods(*row);
            });
        } else {
            QObject::connect(item, &QAction::triggered, summary, [row, changed, method] {
                chooseInspectionMethod(*row->record, method);
                changed();
                refreshInspectionMethods(*row);
            });
        }
    }
    summary->setMenu(menu);
    layout->addWidget(summary);
    grid->append(methods, 0, 0);

    int column = 1;
    for (const char* caption : {kDispositionReject, kDispositionDanger}) {
        auto* button = new ui::WrappingButton(QString::fromUtf8(caption), QMargins(8, 12, 8, 12));
        button->setAccessibleName(QString::fromUtf8(caption));
        button->setMinimumHeight(48);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        (column == 1 ? row->reject : row->danger) = button;
        QObject::connect(button, &QPushButton::clicked, button, [row, changed, disposition = std::string(caption)] {
            toggleDisposition(*row->record, disposition);
            changed();
            refreshDispositionButtons(*row);
        });
        auto* cell = new QWidget();
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addStretch(1);
        cellLayout->addWidget(button);
        grid->append(cell, 0, column++);
    }

    refreshInspectionMethods(*row);
    refreshDispositionButtons(*row);
    ui::appendToPanel(panel, grid);
}

}  // namespace pole::screens
