#pragma once

#include "Core/NumericEntry.h"
#include "Ui/ContentDialog.h"
#include "Ui/DialogGate.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace pole::ui {

class Flyout;

// One keypad while its dialog is open: the entry every key edits, the value
// display, the Accept button, the out-of-range warning and, once Accept has
// taken a valid value, the result.
struct NumericKeypad {
    NumericEntry entry;
    std::optional<std::string> result;
    QPointer<ContentDialog> dialog;
    QPointer<QLabel> display;
    QPointer<QPushButton> accept;
    QPointer<Flyout> warning;
};

// Fills a dialog with the keypad for the field key: the "Estimated?" box when a
// flag is given (it writes the flag at every change), the hours hint for
// "timesheet_hours", the value, the twelve keys, the "." or "Clear" button of
// the decimal keys and Accept. The dialog keeps no buttons of its own: Back and
// Accept close it. A digit or point the field cannot take is ignored; a value
// beyond the field's limit opens "Value out of range", whose closing empties the
// value; Accept shows only while the value is valid for the field.
std::shared_ptr<NumericKeypad> buildNumericKeypad(ContentDialog* dialog, NumericEntry entry,
                                                  const std::string& fieldKey, std::shared_ptr<bool> estimated);

// Shows the keypad through show and yields the accepted text (possibly empty),
// or nothing when the dialog closed without Accept or could not be shown. When
// the keypad cannot be built or shown, report receives "Numeric keypad
// unavailable: " and the reason.
QCoro::Task<std::optional<QString>> showNumericDialog(NumericEntry entry, std::string fieldKey, QString title,
                                                      QWidget* parent, ShowDialog show,
                                                      std::function<void(const QString&)> report,
                                                      std::shared_ptr<bool> estimated);

}  // namespace pole::ui
