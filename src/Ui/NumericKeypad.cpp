#include "Ui/NumericKeypad.h"

#include "Core/FieldRules.h"
#include "Core/NumericKeys.h"
#include "Ui/Accessibility.h"
#include "Ui/Caption.h"
#include "Ui/Flyout.h"
#include "Ui/FormFields.h"
#include "Ui/Style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

namespace pole::ui {
namespace {

constexpr int kKeyHeight = 48;
constexpr int kKeyWidth = 64;
// Room beside a key's caption: the buttons' padding and border.
constexpr int kCaptionRoom = 32;
constexpr int kDisplayFontPixels = 28;
// Large enough to read at arm's length outdoors; "." especially.
constexpr int kKeyFontPixels = 22;

const std::array<const char*, 12> kKeys = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "Clear", "Back"};

QPushButton* keypadButton(const QString& caption) {
    auto* button = new QPushButton(captionText(caption));
    setAccessibleText(button, caption);
    button->setMinimumHeight(kKeyHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = button->font();
    font.setPixelSize(kKeyFontPixels);
    font.setBold(caption == QStringLiteral("."));
    button->setFont(font);
    // The whole caption stays readable, "Clear" too.
    button->setMinimumWidth(std::max(kKeyWidth, QFontMetrics(font).horizontalAdvance(caption) + kCaptionRoom));
    // Return must not press whichever key last had the focus.
    button->setAutoDefault(false);
    return button;
}

void refresh(NumericKeypad& keypad) {
    if (keypad.display != nullptr) {
        keypad.display->setText(QString::fromStdString(keypad.entry.value));
    }
    if (keypad.accept != nullptr) {
        keypad.accept->setVisible(isValidNumericEntry(keypad.entry));
    }
}

void pressKey(NumericKeypad& keypad, const std::string& key) {
    if (key == "Back") {
        if (keypad.dialog != nullptr) {
            keypad.dialog->hide();
        }
        return;
    }
    if (key == "Clear") {
        keypad.entry.value.clear();
    } else if (key == ".") {
        appendDecimalPoint(keypad.entry);
    } else if (key.size() == 1) {
        appendDigit(keypad.entry, key[0]);
    }
    refresh(keypad);
    if (numericEntryExceedsLimit(keypad.entry) && keypad.warning != nullptr) {
        keypad.warning->showAt(keypad.display);
    }
}

Flyout* outOfRangeWarning(ContentDialog* dialog, const std::shared_ptr<NumericKeypad>& keypad) {
    auto* warning = new Flyout(dialog);
    warning->setAccessibleName(QStringLiteral("Value out of range"));
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* text = new QLabel(QStringLiteral("Value out of range"));
    text->setAccessibleName(text->text());
    QFont font = text->font();
    font.setPixelSize(kKeyFontPixels);
    font.setBold(true);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(colour::errorRed)));
    layout->addWidget(text);
    QPushButton* dismiss = keypadButton(QStringLiteral("Dismiss"));
    layout->addWidget(dismiss);
    warning->setContent(content);
    QObject::connect(dismiss, &QPushButton::clicked, warning, [warning] { warning->hideFlyout(); });
    // However the warning goes, the value that raised it goes with it.
    const std::weak_ptr<NumericKeypad> weak = keypad;
    QObject::connect(warning, &Flyout::closed, warning, [weak] {
        if (auto state = weak.lock()) {
            state->entry.value.clear();
            refresh(*state);
        }
    });
    return warning;
}

}  // namespace

std::shared_ptr<NumericKeypad> buildNumericKeypad(ContentDialog* dialog, NumericEntry entry,
                                                  const std::string& fieldKey, std::shared_ptr<bool> estimated) {
    auto keypad = std::make_shared<NumericKeypad>();
    keypad->entry = std::move(entry);
    keypad->dialog = dialog;
    const bool hours = fieldKey == "timesheet_hours";

    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    if (estimated != nullptr) {
        check(panel, QStringLiteral("Estimated?"), *estimated, [estimated](bool ticked) { *estimated = ticked; });
    }
    if (hours) {
        auto* hint = new QLabel(QStringLiteral("0-24 hours; quarter hours: .25, .5, .75"));
        hint->setWordWrap(true);
        hint->setAccessibleName(hint->text());
        layout->addWidget(hint);
    }

    auto* display = new QLabel();
    display->setTextFormat(Qt::PlainText);
    display->setAlignment(Qt::AlignCenter);
    QFont font = display->font();
    font.setPixelSize(kDisplayFontPixels);
    display->setFont(font);
    display->setMinimumHeight(QFontMetrics(font).height() + 8);
    setAccessibleText(display, QStringLiteral("Value"));
    layout->addWidget(display);
    keypad->display = display;

    auto* keys = new QWidget();
    auto* grid = new QGridLayout(keys);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }
    const std::weak_ptr<NumericKeypad> weak = keypad;
    for (int i = 0; i < static_cast<int>(kKeys.size()); ++i) {
        const std::string key = (i == 10 && hours) ? std::string(".") : std::string(kKeys[i]);
        QPushButton* button = keypadButton(QString::fromStdString(key));
        QObject::connect(button, &QPushButton::clicked, button, [weak, key] {
            if (auto state = weak.lock()) {
                pressKey(*state, key);
            }
        });
        grid->addWidget(button, i / 3, i % 3);
    }
    layout->addWidget(keys);

    QPushButton* accept = keypadButton(QStringLiteral("Accept"));
    accept->setStyleSheet(accentButtonStyleSheet());
    QObject::connect(accept, &QPushButton::clicked, accept, [weak] {
        auto state = weak.lock();
        if (state == nullptr || !isValidNumericEntry(state->entry)) {
            return;
        }
        state->result = state->entry.value;
        if (state->dialog != nullptr) {
            state->dialog->hide();
        }
    });
    layout->addWidget(accept);
    keypad->accept = accept;

    if (hours) {
        QPushButton* clear = keypadButton(QStringLiteral("Clear"));
        QObject::connect(clear, &QPushButton::clicked, clear, [weak] {
            if (auto state = weak.lock()) {
                state->entry.value.clear();
                refresh(*state);
            }
        });
        layout->insertWidget(layout->indexOf(accept), clear);
    } else if (allowsDecimal(keypad->entry)) {
        QPushButton* point = keypadButton(QStringLiteral("."));
        QObject::connect(point, &QPushButton::clicked, point, [weak] {
            if (auto state = weak.lock()) {
                appendDecimalPoint(state->entry);
                refresh(*state);
            }
        });
        layout->insertWidget(2, point);
    }

    keypad->warning = outOfRangeWarning(dialog, keypad);
    dialog->setPrimaryButtonText(QString());
    dialog->setSecondaryButtonText(QString());
    dialog->setCloseButtonText(QString());
    dialog->setContent(panel);
    refresh(*keypad);
    return keypad;
}

QCoro::Task<std::optional<QString>> showNumericDialog(NumericEntry entry, std::string fieldKey, QString title,
                                                      QWidget* parent, ShowDialog show,
                                                      std::function<void(const QString&)> report,
                                                      std::shared_ptr<bool> estimated) {
    QPointer<ContentDialog> dialog;
    std::shared_ptr<NumericKeypad> keypad;
    QString failure;
    try {
        dialog = new ContentDialog(parent);
        dialog->setTitle(title);
        keypad = buildNumericKeypad(dialog, std::move(entry), fieldKey, std::move(estimated));
        ContentDialog* shownDialog = dialog;
        QCoro::Task<DialogResult> shown = show(shownDialog);
        co_await shown;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (dialog != nullptr) {
        dialog->deleteLater();
    }
    if (!failure.isNull() && report) {
        report(QStringLiteral("Numeric keypad unavailable: ") + failure);
    }
    if (keypad != nullptr && keypad->result.has_value()) {
        co_return QString::fromStdString(*keypad->result);
    }
    co_return std::nullopt;
}

}  // namespace pole::ui
