#include "FeatureUi/DecayCalculator.h"

#include "FeatureUi/DecayCrossSection.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <string>
#include <vector>

namespace pole::ui {

using decay::Kind;

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void DecayCalculator::summary() {
    label(QStringLiteral("Original circumference: %1 in").arg(session_.input.original), 16);
    label(QStringLiteral("Eff Circ %1").arg(session_.shownEffective()), 20);
    contentPanel_->layout()->addWidget(button(
        QStringLiteral("Add Area"), [this] { session_.addArea(); }, Color::Blue, session_.mayAddArea()));
    diagram(session_.input);

    footerPanel_->layout()->addWidget(button(
        QStringLiteral("Commit"), [this] { commit(); }, Color::Green, session_.mayCommit()));
    footerPanel_->layout()->addWidget(button(
        QStringLiteral("Advanced"), [this] { openReference(); }, Color::Default, true));
}

void DecayCalculator::types() {
    auto kind = [this](Kind which) {
        return button(
            qt(decayKindCaption(which)), [this, which] { session_.chooseKind(which); }, Color::Default,
            session_.kindOffered(which));
    };
    grid(contentPanel_, {kind(Kind::ShellRot), kind(Kind::ExteriorPocket)});
    grid(contentPanel_, {kind(Kind::EnclosedPocket), kind(Kind::HeartRot)});
    footerPanel_->layout()->addWidget(back());
}

void DecayCalculator::editor() {
    const decay::Area& area = session_.current;
    if (session_.showsCoverage()) {
        label(QStringLiteral("Coverage"), 14);
        QList<QWidget*> row;
        for (const auto& [caption, coverage] : {std::pair{"Full", 4}, std::pair{"Half", 2}, std::pair{"Quarter", 1}}) {
            row.append(button(
                QString::fromLatin1(caption), [this, coverage] { session_.chooseCoverage(coverage); },
                area.coverage == coverage ? Color::Blue : Color::Default, true));
        }
        grid(contentPanel_, row);
    }
    if (session_.showsSide()) {
        label(QStringLiteral("Side (North is up)"), 14);
        QList<QWidget*> row;
        for (const char side : {'N', 'S', 'E', 'W'}) {
            row.append(button(
                QString(QLatin1Char(side)), [this, side] { session_.chooseSide(side); },
                area.side == side ? Color::Blue : Color::Default, true));
        }
        grid(contentPanel_, row);
    }
    if (session_.dimensionCount() == 2) {
        grid(contentPanel_, {dimension(0), dimension(1)});
    } else {
        contentPanel_->layout()->addWidget(dimension(0));
    }
    // The area being edited alone, without the accepted ones.
    diagram(decay::Input{session_.input.original, false, {area}});

    QPushButton* accept = button(
        QStringLiteral("ACCEPT"), [this] { session_.acceptArea(); }, Color::Green, true);
    grid(footerPanel_, {back(), accept});
}

QPushButton* DecayCalculator::dimension(int index) {
    QPushButton* control = button(
        qt(session_.dimensionCaption(index)), [this, index] { session_.editDimension(index); }, Color::Default, true);
    control->setAccessibleName(qt(decayDimensionName(session_.current.kind, index)));
    return control;
}

void DecayCalculator::values() {
    const Kind kind = session_.current.kind;
    label(qt(decayDimensionName(kind, session_.editedDimension)), 14);
    const std::vector<int> choices = session_.valueChoices();
    if (choices.empty()) label(QStringLiteral("No table values available for this circumference and dimension."), 14);

    // Heart rot captions are long: one a row.
    const std::size_t perRow = kind == Kind::HeartRot ? 1 : 3;
    QList<QWidget*> row;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const int value = choices[i];
        row.append(button(
            qt(decayValueCaption(kind, value)), [this, value] { session_.chooseValue(value); }, Color::Blue, true));
        if (static_cast<std::size_t>(row.size()) == perRow || i + 1 == choices.size()) {
            grid(contentPanel_, row);
            row.clear();
        }
    }
    footerPanel_->layout()->addWidget(back());
}

void DecayCalculator::keypad() {
    label(session_.entry.empty() ? QStringLiteral("Enter inches") : qt(session_.entry), 26);
    const char* rows[] = {"789", "456", "123", "0."};
    for (const char* keys : rows) {
        QList<QWidget*> row;
        for (const char* key = keys; *key != '\0'; ++key) {
            const char character = *key;
            row.append(button(
                QString(QLatin1Char(character)), [this, character] { session_.keyInput(character); }, Color::Default,
                true));
        }
        if (keys[0] == '0') {
            row.append(button(
                QStringLiteral("Clear"), [this] { session_.clearEntry(); }, Color::Default, true));
        }
        grid(contentPanel_, row);
    }
    QPushButton* accept = button(
        QStringLiteral("ACCEPT"), [this] { session_.acceptEntry(); }, Color::Green, true);
    grid(footerPanel_, {back(), accept});
}

void DecayCalculator::diagram(const decay::Input& input) {
    QLabel* north = label(QStringLiteral("N"), 14);
    north->setAlignment(Qt::AlignHCenter);
    static_cast<QBoxLayout*>(contentPanel_->layout())->addWidget(new DecayCrossSection(input), 0, Qt::AlignHCenter);
}

}  // namespace pole::ui
