#pragma once

#include "Screens/FilePickers.h"
#include "Screens/TimesheetPage.h"
#include "Timesheets/Sheet.h"
#include "Timesheets/TimesheetPageModel.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole::screens {

class ScreenContext;

// The timesheet screen: the page of the current week for the inspector of
// the settings and the job and customer of the current record, and the
// command that prints the week as a PDF.
class TimesheetScreen {
public:
    explicit TimesheetScreen(ScreenContext& context);

    // Shows the page in the normal view with the week that holds today; the
    // previous page is let go. Nothing happens while the application is busy
    // or a dialog is open. A page that cannot be made is reported under
    // "Timesheet unavailable" and the home screen follows.
    void show();

    // Asks for the output file, then reads the week with its whole crew and
    // writes it there on the thread pool, showing a notice while that lasts
    // (a crew may run to many thousands), then "Timesheet saved" with the page count and the
    // path; any failure is told under "Timesheet export failed" and leaves the
    // chosen file as it was. Nothing happens while the application is busy or
    // a dialog is open, nor when the user cancels the picker. Never throws.
    QCoro::Task<void> exportTimesheetPdf(timesheet::WeekToPrint week);

    // The page shown last, also after the screen has been left; none before the first show.
    std::shared_ptr<TimesheetPage> page() const { return page_; }

    // Where the PDF goes: the save dialog, unless a test puts its own in.
    PdfPicker pickPdf = showPdfSaveDialog;
    // The hour prompt; empty: the numeric keypad.
    std::function<QCoro::Task<std::optional<QString>>(std::string value, QString title)> promptHours;
    // How long the reading and the PDF may take before the notice shows.
    std::chrono::milliseconds progressDelay{400};

private:
    TimesheetPage::Callbacks callbacks();

    ScreenContext& context_;
    std::shared_ptr<TimesheetPage> page_;
};

}  // namespace pole::screens
