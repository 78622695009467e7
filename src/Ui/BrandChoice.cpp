/*
 * Builds the code drop-down block of a form and the rows of the code list its help can show.
 * brandChoice settles which codes to offer, has detail::makeChoice make the label and box, then
 * lays those two out afresh with a help button and appends the block to the panel. brandHelpGrid
 * stands apart and makes one row for each call. Nothing is kept here between calls: the callbacks
 * live on in the connections of the widgets.
 */
#include "Ui/BrandChoice.h"

#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/FormFields.h"
#include "Ui/GraphicButton.h"
#include "Ui/InfoButton.h"
#include "Ui/Panel.h"
#include "Ui/SizeChanged.h"
#include "Ui/Style.h"

#include <QComboBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pole::ui {
void brandChoice(QWidget* panel, const QString& labelText, const std::string& current, const std::vector<Brand>& brands,
                 const std::filesystem::path& helpIcon, std::function<void(const std::string&)> onChange,
                 std::function<void(const QString& label, const std::vector<Brand>& brands)> onHelp,
                 const std::vector<std::string>& quickCodes) {
    std::vector<std::string> items;
    if (!quickCodes.empty()) {
        items = quickCodes;
    } else {
        for (const Brand& brand : brands) {
            items.push_back(brand.code);
        }
        // With catalogue codes A and B, a stored C gives A, B, C; a stored B or an empty code adds
        // nothing.
        if (!current.empty() && std::find(items.begin(), items.end(), current) == items.end()) {
            items.push_back(current);
        }
    }

    const detail::ChoiceParts parts = detail::makeChoice(labelText, current, items, std::move(onChange), true);
    QComboBox* box = parts.box;
    box->setMinimumWidth(0);
    // The width hint comes from three characters instead of the longest item, so long codes don't
    // force the form wider.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(3);
    // A combo box paints its placeholder only while no item is current, so this matters just for a
    // code the list lacks: with quick codes A and B, a stored C.
    if (!quickCodes.empty() && !current.empty() &&
        std::find(quickCodes.begin(), quickCodes.end(), current) == quickCodes.end()) {
        box->setPlaceholderText(QString::fromStdString(current));
    }

    QLabel* label = parts.label;
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // QFontInfo gives pixels even for a font set in points, where QFont itself reports -1. This is
    // only the starting side, until the label gets its first size.
    const int side = std::max(1, QFontInfo(label->font()).pixelSize());
    QToolButton* help = infoButton(labelText + QStringLiteral(" additional information"), helpIcon, side);
    // The help icon stays a square as tall as the label's text.
    onSizeChanged(label, [help = QPointer<QToolButton>(help)](QSize size) {
        // Label and button are separate objects, so the button may be gone when the label resizes.
        // A height of zero would make the icon vanish.
        if (help != nullptr && size.height() > 0) {
            setInfoIconSide(help, size.height());
        }
    });
    // The brands are copied into the handler, as the caller's list may be gone by the time of a
    // click.
    QObject::connect(help, &QToolButton::clicked, help, [labelText, brands, onHelp = std::move(onHelp)] {
        if (onHelp) {
            onHelp(labelText, brands);
        }
    });

    auto* labelRow = new QWidget();
    auto* rowLayout = new QHBoxLayout(labelRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(label, 0, Qt::AlignVCenter);
    auto* spacer = new QLabel(QStringLiteral("   "));
    spacer->setTextFormat(Qt::PlainText);
    rowLayout->addWidget(spacer, 0, Qt::AlignVCenter);
    rowLayout->addWidget(help, 0, Qt::AlignVCenter);
    rowLayout->addStretch(1);

    // The block sits at the bottom of whatever height it is given, so that
    // drop-downs side by side line up.
    auto* block = new QWidget();
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(8);
    blockLayout->addStretch(1);
    blockLayout->addWidget(labelRow);
    blockLayout->addWidget(box);
    appendToPanel(panel, block);
}

QWidget* brandHelpGrid(const QString& code, const QString& name, bool heading) {
    auto* row = new QWidget();
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(20);
    layout->setColumnMinimumWidth(0, 54);
    layout->setColumnStretch(1, 1);

    auto makeText = [heading](const QString& text, bool wrap) {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(wrap);
        label->setAccessibleName(text);
        if (heading) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        return label;
    };
    QLabel* codeText = makeText(code, false);
    // Each row is a grid of its own, so only this fixed width lines the names up from row to row.
    codeText->setFixedWidth(54);
    layout->addWidget(codeText, 0, 0, Qt::AlignTop);
    layout->addWidget(makeText(name, true), 0, 1, Qt::AlignTop);
    return row;
}

}  // namespace pole::ui
