#include "Screens/PoleForm.h"

#include "Inspection/PoleFormRules.h"
#include "Inspection/TreatmentQuantity.h"
#include "Ui/Columns.h"
#include "Ui/FormFields.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace pole::screens {

void poleTreatmentRow(QWidget* panel, Inspection& record, std::function<void()> changed) {
    auto* row = new QWidget();

    QLineEdit* prior = ui::text(
        bottomCell(row), QStringLiteral("Prior Insp"), inspectionFieldValue(record, "previous_treatment"), 100,
        [&record, changed](const std::string& value) {
            record.fields["previous_treatment"] = value;
            changed();
        },
        false, nullptr);
    prior->setMinimumWidth(0);

    QCheckBox* internal = ui::check(bottomCell(row), QStringLiteral("IT"), isFlagSet(record, "internal_treat"),
                                    [&record, changed](bool checked) {
                                        record.fields["internal_treat"] = flagText(checked);
                                        changed();
                                    });
    internal->setMinimumWidth(0);
    internal->setAccessibleName(QStringLiteral("IT"));

    const std::vector<std::string> items(kTreatmentQuantityItems.begin(), kTreatmentQuantityItems.end());
    for (const auto& [key, label] : {std::pair{"boron_count", QStringLiteral("Boron Rods")},
                                     std::pair{"superfume_count", QStringLiteral("SuperFume\u2122")}}) {
        const std::string field = key;
        const bool legacy = isLegacyApplied(record, field);
        QComboBox* box = ui::choice(
            bottomCell(row), label, treatmentQuantityDisplay(record, field), items,
            [&record, changed, field](const std::string& value) {
                setTreatmentQuantity(record, field, value);
                changed();
            },
            false);
        box->setMinimumWidth(0);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(1);
        if (legacy) {
            box->setPlaceholderText(QString::fromUtf8(kLegacyAppliedPlaceholder));
            box->setToolTip(QString::fromUtf8(kLegacyAppliedTooltip));
            QObject::connect(box, &QComboBox::currentIndexChanged, box, [box = QPointer<QComboBox>(box)] {
                if (box != nullptr) box->setToolTip(QString());
            });
        }
    }

    ui::Grid* grid = ui::stack(row, {1.2, 0.6, 1.0, 1.2}, 8);
    delete row;
    ui::appendToPanel(panel, grid);
}

}  // namespace pole::screens
