#pragma once

#include "Core/Inspection.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace pole::screens {

// The header form of a record, edited in place: Job Number, Customer, Weather
// and Map number; Township and Range; Section and Side, in three groups
// appended to parent. Every accepted edit changes the record and then calls
// changed; hints for location texts that do not read go to status, after the
// edit's own call. With a weather line (advanced weather) the form shows that
// line in place of the Weather choice.
void headerForm(QWidget* parent, Inspection& record, std::function<void()> changed,
                std::function<void(std::string)> status, std::vector<std::string> customers, QLabel* weatherLine);

}  // namespace pole::screens
