#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace pole::ui {

class MultiLineBox;

// A labelled drop-down list appended to the panel. The item equal to the current
// value is selected (the last one when several are); none when no item is. Every
// change of the selection to an item calls onChange with its text; clearing the
// selection does not. With marking set, the label shows whether a value is
// chosen (markValidity), at once and after every change.
QComboBox* choice(QWidget* panel, const QString& label, const std::string& current,
                  const std::vector<std::string>& items, std::function<void(const std::string&)> onChange,
                  bool marking);

// A labelled check box appended to the panel; every click reports the new state.
QCheckBox* check(QWidget* panel, const QString& label, bool value, std::function<void(bool)> onChange);

// A labelled text box appended to the panel. Every edit reaches onChange, valid
// or not; with a validator the label is marked by its verdict, at once and after
// every edit. A maximum length of 0 sets none; numeric asks touch keyboards for
// digits. When onChange refuses an edit by throwing, the box keeps what was
// typed and the refusal's sentence shows in a line under it (refusalLine) until
// an edit is taken.
QLineEdit* text(QWidget* panel, const QString& label, const std::string& value, int maxLength,
                std::function<void(const std::string&)> onChange, bool numeric,
                std::function<bool(const std::string&)> validator);

// A labelled box for several lines appended to the panel: Return starts a new
// line and long lines wrap. The maximum length counts UTF-16 code units (0 sets
// none). Every accepted edit reaches onChange; a refusal by onChange shows under
// the box as for text.
MultiLineBox* multiLineText(QWidget* panel, const QString& label, const std::string& value, int maxLength,
                            int minimumHeight, std::function<void(const std::string&)> onChange);

// The line under a text field that shows why its last edit was refused (hidden
// while nothing was), or null for a control that is not such a field.
QLabel* refusalLine(const QWidget* control);

namespace detail {

struct ChoiceParts {
    QLabel* label = nullptr;
    QComboBox* box = nullptr;
};

// The label and drop-down of a choice, not yet placed anywhere.
ChoiceParts makeChoice(const QString& label, const std::string& current, const std::vector<std::string>& items,
                       std::function<void(const std::string&)> onChange, bool marking);

}  // namespace detail

}  // namespace pole::ui
