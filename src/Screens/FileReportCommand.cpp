#include "Core/ProtectedFiles.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Reports/ReportExport.h"
#include "Reports/ReportRows.h"
#include "Screens/FileScreen.h"
#include "Screens/ScreenContext.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/MessageDialogs.h"
#include "Ui/TouchButtons.h"
#include "Ui/VirtualKeyboard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

void hideKeyboard(ScreenContext& context) {
    if (context.frame() != nullptr && context.frame()->keyboard != nullptr) context.frame()->keyboard->hide();
}

// The report's choices: which form, and only the rejected poles or all.
struct ReportChoice {
    reports::Layout layout = reports::Layout::Legacy;
    bool rejectOnly = false;
};

QCoro::Task<std::optional<ReportChoice>> askReportChoice(ScreenContext& context) {
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("Export PDF Records"));
    dialog->setPrimaryButtonText(QStringLiteral("Continue"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* group = new QButtonGroup(panel);
    group->setObjectName(QStringLiteral("ExportReportLayout"));
    const bool customer = context.settings().ReportLayout == "DVEC";
    QPointer<QRadioButton> legacy = new ui::TouchRadioButton(QStringLiteral("Legacy"));
    QPointer<QRadioButton> partial = new ui::TouchRadioButton(QStringLiteral("w/ PARTIAL"));
    QPointer<QCheckBox> reject = new ui::TouchCheckBox(QStringLiteral("Reject"));
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(legacy), static_cast<QAbstractButton*>(partial),
                                    static_cast<QAbstractButton*>(reject)}) {
        button->setAccessibleName(button->text());
        layout->addWidget(button);
    }
    group->addButton(legacy);
    group->addButton(partial);
    legacy->setChecked(!customer);
    partial->setChecked(customer);
    reject->setChecked(false);

    std::shared_ptr<bool> confirmed;
    if (context.settings().Mode == "Handheld") {
        confirmed = ui::graphicalConfirmation(
            dialog, panel, assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized" / "start.png",
            QStringLiteral("Start PDF export"), {});
    } else {
        dialog->setContent(panel);
    }
    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    const ui::DialogResult result = co_await shown;
    std::optional<ReportChoice> choice;
    if ((result == ui::DialogResult::Primary || (confirmed != nullptr && *confirmed)) && partial != nullptr &&
        reject != nullptr) {
        choice = ReportChoice{partial->isChecked() ? reports::Layout::Customer : reports::Layout::Legacy,
                              reject->isChecked()};
    }
    if (dialog != nullptr) dialog->deleteLater();
    co_return choice;
}

// The report files of the assets folder that a report must never replace.
bool isReportTemplate(const fs::path& chosen, const fs::path& assets) {
    const fs::path output = fs::weakly_canonical(chosen);
    for (const char* name : {"Haldrin-Pole-Inspection-Report.pdf", "DVEC-Pole-Inspection-Report.pdf"}) {
        if (output == fs::weakly_canonical(assets / "reports" / name)) return true;
    }
    return false;
}

std::string reportSummary(const reports::Result& result) {
    std::string summary = fmt::format("{} records exported to {} PDF pages. {} fields truncated to fit.",
                                      result.records, result.pages, result.truncatedFields);
    for (const std::string& note : result.notes) summary += "\n" + note;
    return summary;
}

}  // namespace

QCoro::Task<void> FileScreen::exportReportPdf() {
    ScreenContext& context = context_;
    const QString title = QStringLiteral("Export report");
    if (context.busy() || context.dialogOpen()) {
        QCoro::Task<void> told =
            context.showMessage(title, QStringLiteral("Wait for the current operation to finish."));
        co_await told;
        co_return;
    }
    hideKeyboard(context);

    fs::path output;
    fs::path reportForm;
    // Only what orders and lays out the rows is kept; each page's records are
    // read again while it is drawn.
    std::vector<reports::ReportEntry> entries;
    reports::Layout layout = reports::Layout::Legacy;
    HeldFlag::Hold busy;
    const auto failed = [&context, &busy](const std::string& reason) {
        busy.release();
        context.setStatus("Report export failed: " + reason);
        context.reportFailure(QStringLiteral("Report export failed"), QString::fromStdString(reason));
    };
    QString refusal;
    try {
        QCoro::Task<std::optional<ReportChoice>> asked = askReportChoice(context);
        const std::optional<ReportChoice> choice = co_await asked;
        if (!choice) co_return;
        layout = choice->layout;

        if (context.database() == nullptr) throw std::runtime_error("The records database is not open.");
        {
            // Read off the window's thread, a batch at a time, with the bar
            // moving: thousands of records with photographs take seconds.
            HeldFlag::Hold reading = context.busy().hold();
            showProgress(QStringLiteral("Reading records..."));
            const Database* database = context.database();
            QCoro::Task<std::vector<reports::ReportEntry>> entriesRead =
                ui::runInBackground([database, rejectOnly = choice->rejectOnly, progress = progressFromPool()] {
                    return reports::selectReportEntries(DatabaseInspections(*database), rejectOnly, progress);
                });
            try {
                entries = co_await entriesRead;
            } catch (...) {
                endProgress();
                throw;
            }
            endProgress();
        }
        if (entries.empty()) {
            refusal = choice->rejectOnly ? QStringLiteral("There are no saved REJECT or DANGER records to export.")
                                         : QStringLiteral("There are no saved inspection records to export.");
        } else {
            hideKeyboard(context);
            const std::optional<fs::path> chosen =
                choosePdfSaveFile(context.window(), QStringLiteral("Pole inspection report.pdf"),
                                  QStringLiteral("Save inspection report"), pickPdfFile);
            if (!chosen) co_return;
            const fs::path assets = assetsDirectory();
            if (isReportTemplate(*chosen, assets)) {
                refusal = QStringLiteral("Choose a filename other than the report template.");
            } else if (context.database() != nullptr &&
                       isProtectedFile(*chosen, context.database()->path(), context.settingsFile())) {
                // A report moved over the live database would destroy every record.
                refusal = QString::fromUtf8(kProtectedFileRefusal);
            } else {
                output = *chosen;
                reportForm = assets / "reports" /
                             (layout == reports::Layout::Customer ? "report-background-dvec.png"
                                                                  : "report-background-legacy.png");
                busy = context.busy().hold();
                context.setStatus("Creating PDF report...");
                showProgress(QStringLiteral("Creating PDF report..."));
            }
        }
    } catch (const std::exception& failure) {
        failed(failure.what());
        co_return;
    }
    if (!refusal.isEmpty()) {
        QCoro::Task<void> told = context.showMessage(title, refusal);
        co_await told;
        co_return;
    }

    std::optional<reports::Result> result;
    std::string error;
    try {
        const Database* database = context.database();
        QCoro::Task<reports::Result> work = ui::runInBackground(
            [output, reportForm, database, entries = std::move(entries), layout, progress = progressFromPool()] {
                return reports::exportReport(output, reportForm, DatabaseInspections(*database), entries, layout,
                                             progress);
            });
        result = co_await work;
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown failure.";
    }
    endProgress();
    busy.release();
    if (!result) {
        context.setStatus("Report export failed: " + error);
        QCoro::Task<void> told =
            context.showMessage(QStringLiteral("Report export failed"), QString::fromStdString(error));
        co_await told;
        co_return;
    }
    const std::string summary = reportSummary(*result);
    context.setStatus(summary);
    QCoro::Task<void> told =
        context.showMessage(QStringLiteral("Report saved"), QString::fromStdString(summary + "\n" + output.string()));
    co_await told;
}

}  // namespace pole::screens
