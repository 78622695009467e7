#pragma once

#include "Core/Inspection.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace pole::screens {

class ScreenContext;

// The numeric keypad for one field of a record, over the main window: the
// accepted text (possibly empty), or nothing when it was dismissed or could
// not be shown; the latter leaves "Numeric keypad unavailable: " and the
// reason in the status line. With a flag the keypad offers "Estimated?".
QCoro::Task<std::optional<QString>> numericDialog(ScreenContext& context, const Inspection& record, std::string key,
                                                  QString title, std::shared_ptr<bool> estimated);

// The keypad for a number of hours that belongs to no record, opening with
// the value: the accepted text, 0 to 24 in quarter hours, or nothing when it
// was dismissed.
QCoro::Task<std::optional<QString>> promptNumber(ScreenContext& context, std::string value, QString title);

}  // namespace pole::screens
