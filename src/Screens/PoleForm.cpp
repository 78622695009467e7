#include "Screens/PoleForm.h"

#include "Core/FieldRules.h"
#include "FeatureUi/CalculatorHelp.h"
#include "Inspection/PoleFormRules.h"
#include "Records/Database.h"
#include "Ui/BrandChoice.h"
#include "Ui/Columns.h"
#include "Ui/FormFields.h"
#include "Ui/Grid.h"
#include "Ui/InfoButton.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"
#include "Ui/Validity.h"
#include "Ui/WrappingButton.h"

#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace pole::screens {
namespace {

const QColor kEditorBlue{0, 103, 192};
constexpr int kTouchHeight = 48;

QString qt(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::string> toStrings(const auto& codes) { return {codes.begin(), codes.end()}; }

QLabel* wrappingLabel(const QString& text, Qt::Alignment alignment) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

// A vertical panel with spacing 8 whose content sits at the bottom.
QVBoxLayout* bottomColumn(QWidget* cell) {
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    return layout;
}

QPushButton* editorButton(const QString& text) {
    auto* button = new QPushButton();
    button->setText(text);
    button->setMinimumHeight(kTouchHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(ui::fixedButtonStyleSheet(kEditorBlue, Qt::white, QStringLiteral("border: none;")));
    return button;
}

// Row 2's first two columns follow a quarter of the width source, or of the
// row itself while the source has no width.
class QuarterColumns : public QObject {
public:
    QuarterColumns(QWidget* row, QWidget* first, QWidget* second, QWidget* source)
        : QObject(row), first_(first), second_(second), source_(source) {
        row->installEventFilter(this);
    }

    void apply(double offered) {
        const double source = source_ != nullptr ? source_->width() : 0;
        const int quarter = static_cast<int>(std::floor(poleRowQuarter(source, offered)));
        if (first_ != nullptr) first_->setFixedWidth(quarter);
        if (second_ != nullptr) second_->setFixedWidth(quarter);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) apply(static_cast<QResizeEvent*>(event)->size().width());
        return false;
    }

private:
    QPointer<QWidget> first_;
    QPointer<QWidget> second_;
    QPointer<QWidget> source_;
};

void identificationRows(QWidget* panel, Inspection& record, Database& database, const std::function<void()>& changed,
                        QWidget* widthSource, const DateEditor& dateEditor) {
    // Row 1: the previous record's pole number and the location.
    const std::optional<Inspection> previous = database.previousInspection(record.id);
    auto* first = new QWidget();
    if (previous) {
        QWidget* cell = bottomCell(first);
        QLabel* last = wrappingLabel(qt(lastPoleText(*previous)), Qt::AlignLeft | Qt::AlignBottom);
        last->setContentsMargins(0, 0, 0, 12);
        ui::appendToPanel(cell, last);
    }
    ui::text(
        bottomCell(first), QStringLiteral("Location"), record.header.location, 1000,
        [&record, changed](const std::string& value) {
            record.header.location = value;
            changed();
        },
        false, nullptr);
    ui::appendToPanel(panel, ui::stack(first, previous ? std::vector<double>{1, 2} : std::vector<double>{1}, 8));
    delete first;

    // Row 2: pole number, date and estimated.
    auto* second = new QWidget();
    auto* grid = new QGridLayout(second);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(2, 1);

    auto* poleCell = new QWidget();
    bottomColumn(poleCell);
    ui::text(
        poleCell, QStringLiteral("Pole #"), record.poleNumber, 16,
        [&record, changed](const std::string& value) {
            record.poleNumber = value;
            changed();
        },
        false, [](const std::string& value) { return isValidPoleNumberText(value); });

    auto* dateCell = new QWidget();
    QVBoxLayout* dateLayout = bottomColumn(dateCell);
    QLabel* dateLabel = wrappingLabel(QStringLiteral("Date"), Qt::AlignHCenter | Qt::AlignBottom);
    ui::markValidity(dateLabel, isValidVintage(inspectionFieldValue(record, "vintage")));
    const QString dateText = qt(vintageButtonText(record));
    QPushButton* date = editorButton(dateText);
    date->setAccessibleName(QStringLiteral("Date ") + dateText);
    QObject::connect(date, &QPushButton::clicked, date,
                     [dateEditor, button = QPointer<QPushButton>(date), label = QPointer<QLabel>(dateLabel)] {
                         if (dateEditor && button != nullptr) dateEditor(button, label);
                     });
    dateLayout->addWidget(dateLabel);
    dateLayout->addWidget(date);

    auto* estimatedCell = new QWidget();
    bottomColumn(estimatedCell);
    ui::check(estimatedCell, QStringLiteral("Estimated?"), isFlagSet(record, "estimated"),
              [&record, changed](bool checked) {
                  record.fields["estimated"] = flagText(checked);
                  changed();
              });

    grid->addWidget(poleCell, 0, 0);
    grid->addWidget(dateCell, 0, 1);
    grid->addWidget(estimatedCell, 0, 2);
    auto* quarters = new QuarterColumns(second, poleCell, dateCell, widthSource);
    quarters->apply(panel->width());
    ui::appendToPanel(panel, second);
}

void materialRow(QWidget* panel, Inspection& record, Database& database, const std::function<void()>& changed,
                 const std::filesystem::path& helpIcon, const BrandHelp& brandHelp,
                 const std::function<void()>& construction) {
    auto* row = new QWidget();
    const struct {
        const char* key;
        QString label;
        std::vector<std::string> quickCodes;
    } brands[] = {
        {"species", QStringLiteral("Species"), toStrings(kSpeciesQuickCodes)},
        {"preservative", QStringLiteral("Orig Treat"), toStrings(kPreservativeQuickCodes)},
    };
    for (const auto& brand : brands) {
        const std::string key = brand.key;
        ui::brandChoice(
            bottomCell(row), brand.label, inspectionFieldValue(record, key), database.codeLabels(key), helpIcon,
            [&record, changed, key](const std::string& code) {
                record.fields[key] = code;
                changed();
            },
            brandHelp, brand.quickCodes);
    }

    QWidget* cell = bottomCell(row);
    const QString shown = qt(constructionButtonText(record));
    ui::appendToPanel(cell, wrappingLabel(QStringLiteral("Construction"), Qt::AlignHCenter | Qt::AlignBottom));
    auto* button = new ui::WrappingButton(shown, QMargins(8, 12, 8, 12));
    button->setColours(kEditorBlue, Qt::white);
    button->setMinimumHeight(kTouchHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setAccessibleName(QStringLiteral("Construction ") + shown);
    QObject::connect(button, &QPushButton::clicked, button, [construction] {
        if (construction) construction();
    });
    ui::appendToPanel(cell, button);
    ui::appendToPanel(panel, ui::stack(row, {1, 1, 1}, 8));
    delete row;
}

// Keeps the calculator button's icon a square as tall as the label beside it
// (the button around it stays a touch target).
class SquareToLabel : public QObject {
public:
    SquareToLabel(QLabel* label, QToolButton* button) : QObject(button), button_(button) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && button_ != nullptr) {
            const int height = static_cast<QResizeEvent*>(event)->size().height();
            if (height > 0) ui::setInfoIconSide(button_, height);
        }
        return false;
    }

private:
    QPointer<QToolButton> button_;
};

struct NumericRowSpec {
    const char* key;
    QString label;
};

void numericRow(QWidget* row, Inspection& record, const NumericRowSpec& spec, const NumericEditor& editor,
                const std::filesystem::path& helpIcon, bool calculatorEnabled,
                const std::function<void()>& calculator) {
    QWidget* cell = bottomCell(row);
    static_cast<QBoxLayout*>(cell->layout())->setSpacing(8);
    const std::string key = spec.key;
    QLabel* label = wrappingLabel(spec.label, Qt::AlignHCenter | Qt::AlignBottom);
    if (key == "original") ui::markValidity(label, isValidOriginalCircumference(record));

    if (key == "effective" && calculatorEnabled) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        auto* line = new QWidget();
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch(1);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        auto* gap = new QLabel(QStringLiteral("   "));
        gap->setTextFormat(Qt::PlainText);
        layout->addWidget(gap, 0, Qt::AlignVCenter);
        QToolButton* button = ui::calculatorHelp(helpIcon, QFontInfo(label->font()).pixelSize(), calculator);
        new SquareToLabel(label, button);
        layout->addWidget(button, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        ui::appendToPanel(cell, line);
    } else {
        ui::appendToPanel(cell, label);
    }

    const QString value = qt(inspectionFieldValue(record, key));
    auto* button = new QPushButton();
    button->setText(value);
    button->setMinimumHeight(kTouchHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(spec.label + QLatin1Char(' ') + value);
    QObject::connect(
        button, &QPushButton::clicked, button,
        [editor, key, title = spec.label, self = QPointer<QPushButton>(button), labelBlock = QPointer<QLabel>(label)] {
            if (editor && self != nullptr) editor(key, title, self, labelBlock);
        });
    ui::appendToPanel(cell, button);
}

void dimensionRows(QWidget* panel, Inspection& record, Database& database, const std::function<void()>& changed,
                   const std::filesystem::path& helpIcon, const NumericEditor& editor, bool calculatorEnabled,
                   const std::function<void()>& calculator) {
    auto* sizes = new QWidget();
    for (const auto& [key, label] :
         {std::pair{"class", QStringLiteral("Class")}, std::pair{"height", QStringLiteral("Height")}}) {
        const std::string field = key;
        QComboBox* box = ui::choice(
            bottomCell(sizes), label, inspectionFieldValue(record, field), database.codes(field),
            [&record, changed, field](const std::string& item) {
                record.fields[field] = item;
                changed();
            },
            true);
        box->setMinimumWidth(0);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(2);
    }
    numericRow(sizes, record, {"original", QStringLiteral("Circumference")}, editor, helpIcon, false, nullptr);
    ui::appendToPanel(panel, ui::stack(sizes, {1, 1, 1}, 8));
    delete sizes;

    auto* decay = new QWidget();
    numericRow(decay, record, {"effective", QStringLiteral("Eff Circ")}, editor, helpIcon, calculatorEnabled,
               calculator);
    numericRow(decay, record, {"decay_this", QStringLiteral("Decay This Cycle")}, editor, helpIcon, false, nullptr);
    numericRow(decay, record, {"decay_last", QStringLiteral("Decay Last Cycle")}, editor, helpIcon, false, nullptr);
    ui::appendToPanel(panel, ui::stack(decay, {1, 1, 1}, 8));
    delete decay;
}

}  // namespace

QWidget* bottomCell(QWidget* row) {
    auto* cell = new QWidget();
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    ui::appendToPanel(row, cell);
    return cell;
}

void poleForm(QWidget* panel, Inspection& record, Database& database, std::function<void()> changed,
              const std::filesystem::path& helpIcon, BrandHelp brandHelp, QWidget* widthSource, DateEditor dateEditor,
              std::function<void()> construction, const NumericEditor& numericEditor, bool multipleMethods,
              bool calculatorEnabled, std::function<void()> calculator) {
    if (!changed) changed = [] {};
    identificationRows(panel, record, database, changed, widthSource, dateEditor);
    materialRow(panel, record, database, changed, helpIcon, brandHelp, construction);
    dimensionRows(panel, record, database, changed, helpIcon, numericEditor, calculatorEnabled, calculator);
    poleTreatmentRow(panel, record, changed);
    poleMethodRow(panel, record, changed, multipleMethods);
}

}  // namespace pole::screens
