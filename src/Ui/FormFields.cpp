/*
 * Builds labelled form controls, appends them to a panel and wires them so that a user's edits
 * reach a callback. Each builder fills in the starting value before it connects its signal, so
 * building a form reports no edits. Text fields also get a hidden line: deliver runs the callback,
 * turns an exception from it into text on that line, and refusalLine finds the line again through
 * a property kept on the control. Choices and check boxes have no such line and call their
 * handlers directly.
 */
#include "Ui/FormFields.h"

#include "Ui/Accessibility.h"
#include "Ui/Caption.h"
#include "Ui/MultiLineBox.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"
#include "Ui/TouchButtons.h"
#include "Ui/Validity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

#include <exception>

namespace pole::ui {
namespace {

constexpr int kTouchHeight = kTouchMinimum;
// The key that ties a control to its refusal line: makeRefusalLine writes it and refusalLine reads
// it, so both must use the same name.
constexpr const char* kRefusalProperty = "orlanticRefusalLine";

QLabel* makeLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Without this, QLabel guesses the format, and a caption that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A label above its control, appended to the panel as one field; a text
// field's refusal line goes under the control.
void appendField(QWidget* panel, QLabel* label, QWidget* control, QLabel* refusal = nullptr) {
    // Adding the widgets to this layout makes them children of the field, so label, control and
    // refusal line are deleted together with it.
    auto* field = new QWidget();
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(control);
    if (refusal != nullptr) {
        layout->addWidget(refusal);
    }
    appendToPanel(panel, field);
}

// Hidden until a refusal has something to say, in the colour of a field in error.
QLabel* makeRefusalLine(QWidget* control) {
    QLabel* line = makeLabel(QString());
    line->setObjectName(QStringLiteral("refusalLine"));
    setLabelEmphasis(line, true);
    line->setVisible(false);
    // Stored as QObject*, the same type refusalLine asks for. The property does not own the line;
    // the field widget does, once appendField has placed it.
    control->setProperty(kRefusalProperty, QVariant::fromValue(static_cast<QObject*>(line)));
    return line;
}

// Hands an edit to the field's handler; what the handler refuses is said under
// the field, and an edit it takes clears that.
void deliver(const std::function<void(const std::string&)>& onChange, const std::string& text,
             const QPointer<QLabel>& line) {
    // Stays empty when the handler returns normally or there is none, and that empty text is what
    // clears and hides the line below.
    QString refusal;
    try {
        if (onChange) {
            onChange(text);
        }
    } catch (const std::exception& error) {
        refusal = QString::fromUtf8(error.what());
    }
    // Checked only after the handler has run, since a handler may delete the form it belongs to;
    // the QPointer then reads as null.
    if (line != nullptr) {
        line->setText(refusal);
        line->setAccessibleName(refusal);
        line->setVisible(!refusal.isEmpty());
    }
}

}  // namespace

namespace detail {

ChoiceParts makeChoice(const QString& labelText, const std::string& current, const std::vector<std::string>& items,
                       std::function<void(const std::string&)> onChange, bool marking) {
    QLabel* label = makeLabel(labelText);
    if (marking) {
        markValidity(label, !current.empty());
    }
    auto* box = new QComboBox();
    setAccessibleText(box, labelText);
    box->setMinimumHeight(kTouchHeight);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // In a combo box -1 means no selection. A later match overwrites an earlier one: for items A,
    // B, A and current A this ends as 2.
    int selected = -1;
    for (const std::string& item : items) {
        if (item == current) {
            selected = box->count();
        }
        box->addItem(QString::fromStdString(item));
    }
    // Needed even for -1, because QComboBox selects the first item by itself when one is added to
    // an empty list.
    box->setCurrentIndex(selected);

    // Connected after the selection is set, so neither filling the list nor the line above calls
    // onChange. The box is also the context object, so the connection ends with it and the
    // captured pointer cannot outlive it; the label is a separate widget and is tracked by a
    // QPointer.
    QObject::connect(box, &QComboBox::currentIndexChanged, box,
                     [box, label = QPointer<QLabel>(label), marking, onChange = std::move(onChange)](int index) {
                         // A cleared selection (index -1) gives an empty value, which marks the
                         // label as unset but is not passed on. An item whose own text is empty
                         // marks the label the same way, yet does reach onChange.
                         const std::string value = index >= 0 ? box->itemText(index).toStdString() : std::string();
                         if (marking) {
                             markValidity(label, !value.empty());
                         }
                         if (index >= 0 && onChange) {
                             onChange(value);
                         }
                     });
    return ChoiceParts{label, box};
}

}  // namespace detail

QComboBox* choice(QWidget* panel, const QString& label, const std::string& current,
                  const std::vector<std::string>& items, std::function<void(const std::string&)> onChange,
                  bool marking) {
    const detail::ChoiceParts parts = detail::makeChoice(label, current, items, std::move(onChange), marking);
    appendField(panel, parts.label, parts.box);
    return parts.box;
}

QCheckBox* check(QWidget* panel, const QString& label, bool value, std::function<void(bool)> onChange) {
    auto* box = new TouchCheckBox(captionText(label));
    setAccessibleText(box, label);
    box->setMinimumHeight(kTouchHeight);
    box->setTristate(false);
    box->setChecked(value);
    // The clicked signal comes from activating the box, not from setChecked, so code that sets the
    // state later does not trigger onChange.
    QObject::connect(box, &QCheckBox::clicked, box, [onChange = std::move(onChange)](bool checked) {
        if (onChange) {
            onChange(checked);
        }
    });
    appendToPanel(panel, box);
    return box;
}

QLineEdit* text(QWidget* panel, const QString& labelText, const std::string& value, int maxLength,
                std::function<void(const std::string&)> onChange, bool numeric,
                std::function<bool(const std::string&)> validator) {
    QLabel* label = makeLabel(labelText);
    if (validator) {
        markValidity(label, validator(value));
    }
    auto* box = new QLineEdit();
    setAccessibleText(box, labelText);
    box->setMinimumHeight(kTouchHeight);
    // Set before the text, so the starting value is cut as well: with a maximum of 4, "12345" is
    // shown as "1234".
    if (maxLength > 0) {
        box->setMaxLength(maxLength);
    }
    box->setText(QString::fromStdString(value));
    if (numeric) {
        // Only a hint for the on-screen keyboard; letters can still be entered, and onChange
        // receives them.
        box->setInputMethodHints(Qt::ImhPreferNumbers);
    }
    QLabel* refusal = makeRefusalLine(box);
    // Unlike textEdited, textChanged also fires when code calls setText, so such changes reach
    // onChange too. The validator only marks the label; its verdict does not hold the edit back
    // from deliver. It is moved into the lambda here, so it must not be used after this point.
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [label = QPointer<QLabel>(label), line = QPointer<QLabel>(refusal), onChange = std::move(onChange),
                      validator = std::move(validator)](const QString& changed) {
                         const std::string current = changed.toStdString();
                         if (validator) {
                             markValidity(label, validator(current));
                         }
                         deliver(onChange, current, line);
                     });
    appendField(panel, label, box, refusal);
    return box;
}

MultiLineBox* multiLineText(QWidget* panel, const QString& labelText, const std::string& value, int maxLength,
                            int minimumHeight, std::function<void(const std::string&)> onChange) {
    QLabel* label = makeLabel(labelText);
    auto* box = new MultiLineBox();
    setAccessibleText(box, labelText);
    box->setMinimumHeight(minimumHeight);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setMaxLength(maxLength);
    box->setText(QString::fromStdString(value));
    QLabel* refusal = makeRefusalLine(box);
    // Refusals take the same path as in text: deliver catches the exception and writes to the line
    // made just above.
    QObject::connect(box, &MultiLineBox::textAccepted, box,
                     [line = QPointer<QLabel>(refusal), onChange = std::move(onChange)](const QString& changed) {
                         deliver(onChange, changed.toStdString(), line);
                     });
    appendField(panel, label, box, refusal);
    return box;
}

QLabel* refusalLine(const QWidget* control) {
    if (control == nullptr) {
        return nullptr;
    }
    // A control without the property yields an invalid QVariant, which converts to a null pointer,
    // and qobject_cast passes null through. Check boxes and drop-downs therefore need no case of
    // their own.
    return qobject_cast<QLabel*>(control->property(kRefusalProperty).value<QObject*>());
}

}  // namespace pole::ui
