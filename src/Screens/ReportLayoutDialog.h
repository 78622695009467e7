#pragma once

#include <QCoroTask>

namespace pole::screens {

class ScreenContext;

// The report layout setting: "Legacy" or "w/ PARTIAL" (stored as "DVEC"). A
// choice is stored in settings.xml the moment it is made; "Dismiss" only
// closes the dialog. Shows nothing while another dialog is open or a long
// operation runs.
QCoro::Task<void> reportLayoutDialog(ScreenContext& context);

}  // namespace pole::screens
