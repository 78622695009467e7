/*
 * Replaces the application's configuration set with one from an archive the user picks. The
 * archive is first copied into the data directory and read from there on a background thread;
 * after the user agrees, its files are committed on a background thread and the running App takes
 * up the new set. The busy flag is raised only around the two background steps, while the dialogs
 * in between rely on dialogOpen. Cancelling, success and failure each delete the working copy.
 */
#include "App/ConfigurationInstaller.h"

#include "App/App.h"
#include "App/MainWindow.h"
#include "App/Startup.h"
#include "Configuration/BrandCatalogs.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/ConfigurationSet.h"
#include "Configuration/SettingsRules.h"
#include "Core/Files.h"
#include "Platform/AppFolders.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/VirtualKeyboard.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <type_traits>

namespace pole {
namespace {

namespace fs = std::filesystem;

QLabel* wrappingText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

// Runs a long step on the thread pool while the application counts as busy;
// the flag is down again before anything else is shown, whatever the step did.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> whileBusy(App& app, Work work) {
    app.busy = true;
    // The destructor also runs when co_await rethrows the step's exception, so a failed step
    // cannot leave the application busy. It holds a reference, so the App must outlive the wait.
    struct Lower {
        App& app;
        ~Lower() { app.busy = false; }
    } lower{app};
    using Result = std::invoke_result_t<Work>;
    QCoro::Task<Result> step = ui::runInBackground(std::move(work));
    // A void result cannot be kept in a variable, hence the separate branch.
    if constexpr (std::is_void_v<Result>) {
        co_await step;
    } else {
        Result result = co_await step;
        co_return result;
    }
}

// The running application takes up the installed set: fresh weather, the new
// settings, the keyboard, the database's inspector, time zone and GPS switch,
// the catalogues, and cadastral warnings shown again.
void takeUpInstalledSet(App& app, bool deviceSettingsApplied, const std::string& previousMode) {
    app.restartWeather();
    // Read afresh from the file the commit has just dealt with. The mode from before the install
    // is passed in because app.settings is overwritten by this very assignment.
    app.settings = settingsAfterInstall(loadSettings(locateSettingsFile(), nullptr), deviceSettingsApplied,
                                        previousMode);
    if (app.keyboard != nullptr) {
        app.keyboard->setEnabled(keyboardWanted(app.settings));
        if (!app.keyboard->enabled()) {
            app.keyboard->hide();
        }
    }
    app.database->setInspector(app.settings.Inspector, app.settings.TimeZone);
    app.database->gpsEnabled = app.settings.GpsEnabled;
    const fs::path assets = assetsDirectory();
    // Imports from the assets folder, so this has to come after the commit; earlier it would load
    // the old catalogues again.
    app.database->importBrands({loadBrandCatalog(assets / "SpeciesBrands.xml", "species"),
                                loadBrandCatalog(assets / "TreatBrands.xml", "preservative")});
    // completeInspection compares a warning with the signature kept here; with none kept, the same
    // warning counts as new.
    app.acknowledgedWarnings.clear();
}

}  // namespace

// Blocks in the picker's own event loop. Both a cancelled dialog and an empty selection come back
// as nullopt, which the installer treats as a quiet end.
std::optional<fs::path> pickConfigurationPath(QWidget* owner) {
    QFileDialog picker(owner, QStringLiteral("Install VESK.cfg"));
    picker.setFileMode(QFileDialog::ExistingFile);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setNameFilter(QStringLiteral("VESK configuration (*.cfg)"));
    if (picker.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = picker.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return fs::path(chosen.front().toStdString());
}

QCoro::Task<void> installConfiguration(App& app) {
    if (app.busy || app.dialogOpen) {
        co_return;
    }
    // Declared outside the try block so that the cleanup at the end can still reach it after an
    // exception. It is set only while a working copy needs deleting.
    std::optional<fs::path> copy;
    try {
        if (app.keyboard != nullptr) {
            app.keyboard->hide();
        }
        const std::optional<fs::path> chosen = app.pickConfiguration(app.window.get());
        if (!chosen) {
            co_return;
        }
        // Comes before the copy, so that an archive refused for its size is not duplicated into
        // the data directory.
        checkConfigurationArchiveSize(*chosen);
        copy = copyConfigurationArchive(*chosen, dataDirectory());

        // The worker captures its own path by value and so does not reach into this coroutine's
        // optional from another thread.
        const fs::path archivePath = *copy;
        QCoro::Task<ConfigurationArchive> reading =
            whileBusy(app, [archivePath] { return readConfigurationArchive(archivePath); });
        ConfigurationArchive archive = co_await reading;

        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(app.window.get());
        dialog->setTitle(QStringLiteral("Install configuration"));
        dialog->setPrimaryButtonText(QStringLiteral("Install"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        auto* panel = new QWidget();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(wrappingText(QStringLiteral(
            "Replace customer lists, species, treatments, comment abbreviations, weather, document branding and "
            "export definitions. Inspection records will not be changed. A rollback copy is kept.")));
        // The checkbox belongs to the dialog's content and can vanish with it, hence the guarded
        // pointer.
        QPointer<QCheckBox> apply = new QCheckBox(QStringLiteral("Apply included device settings"));
        apply->setAccessibleName(QStringLiteral("Apply included device settings"));
        apply->setChecked(false);
        layout->addWidget(apply);
        layout->addWidget(wrappingText(QString::fromUtf8(
            "Leave unchecked to keep this device\u2019s inspector, GPS, keyboard and other settings.")));
        if (archive.includesSync) {
            layout->addWidget(wrappingText(QStringLiteral("This configuration also replaces the sync server and API key.")));
        }
        dialog->setContent(panel);

        QCoro::Task<ui::DialogResult> shown = app.showDialog(dialog);
        const ui::DialogResult result = co_await shown;
        // Read before the dialog is scheduled for deletion. A checkbox that is gone counts as
        // unchecked, the choice that keeps the device's own settings.
        const bool applyDeviceSettings = apply != nullptr && apply->isChecked();
        if (dialog != nullptr) {
            dialog->deleteLater();
        }
        if (result != ui::DialogResult::Primary) {
            removeWithSidecars(*copy);
            co_return;
        }

        // Remembered now because takeUpInstalledSet replaces app.settings; it is needed there and
        // again for the comparison at the end.
        const std::string previousMode = app.settings.Mode;
        const ConfigurationPaths paths{assetsDirectory(), dataDirectory(), locateSettingsFile()};
        QCoro::Task<void> committing =
            whileBusy(app, [paths, files = std::move(archive.files), applyDeviceSettings]() mutable {
                commitConfigurationSet(paths, std::move(files), applyDeviceSettings);
            });
        co_await committing;
        removeWithSidecars(*copy);
        // Emptied so that the cleanup after the handler does not remove the same file again.
        copy.reset();

        takeUpInstalledSet(app, applyDeviceSettings, previousMode);
        QCoro::Task<void> told = app.showMessage("Configuration installed",
                                                 "Configuration is ready. Existing inspection records were retained.");
        co_await told;
        // An action left pending under the old mode is dropped when the installed set has switched
        // to another mode.
        if (app.settings.Mode != previousMode) {
            app.pendingAction.clear();
        }
        // Another dialog may have opened during the message; the home screen is then not built
        // behind it.
        if (!app.dialogOpen) {
            app.showHome();
        }
    } catch (const std::exception& failure) {
        app.busy = false;
        app.reportFailure("Configuration not installed", failure.what());
    }
    if (copy) {
        removeWithSidecars(*copy);
    }
}

}  // namespace pole
