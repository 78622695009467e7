#include "Screens/ConfigurationInstaller.h"

#include "Configuration/BrandCatalogs.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/ConfigurationSet.h"
#include "Configuration/SettingsRules.h"
#include "Core/Files.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Screens/WhileBusy.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/FilePicker.h"
#include "Ui/PlainLabel.h"
#include "Ui/TouchButtons.h"
#include "Ui/VirtualKeyboard.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <type_traits>

namespace pole::screens {
namespace {

namespace fs = std::filesystem;

// The running application takes up the installed set: fresh weather, the new
// settings, the keyboard, the database's inspector, time zone and GPS switch,
// the catalogues, and cadastral warnings shown again.
void takeUpInstalledSet(ScreenContext& context, bool deviceSettingsApplied, const std::string& previousMode) {
    context.navigation().invalidateWeather();
    context.settings() =
        settingsAfterInstall(loadSettings(context.settingsFile(), nullptr), deviceSettingsApplied, previousMode);
    if (context.frame() != nullptr && context.frame()->keyboard != nullptr) {
        ui::VirtualKeyboard& keyboard = *context.frame()->keyboard;
        keyboard.setEnabled(keyboardWanted(context.settings()));
        if (!keyboard.enabled()) {
            keyboard.hide();
        }
    }
    context.database()->setInspector(context.settings().Inspector, context.settings().TimeZone);
    context.database()->gpsEnabled = context.settings().GpsEnabled;
    const fs::path assets = assetsDirectory();
    context.database()->importBrands({loadBrandCatalog(assets / "SpeciesBrands.xml", "species"),
                                      loadBrandCatalog(assets / "TreatBrands.xml", "preservative")});
    context.acknowledgedWarnings().clear();
}

}  // namespace

std::optional<fs::path> pickConfigurationPath(QWidget* owner) {
    return ui::pickExistingFile(owner, QStringLiteral("Install VESK.cfg"),
                                QStringLiteral("VESK configuration (*.cfg)"));
}

QCoro::Task<void> installConfiguration(ScreenContext& context,
                                       std::function<std::optional<fs::path>(QWidget* owner)> pick) {
    if (context.busy() || context.dialogOpen()) {
        co_return;
    }
    std::optional<fs::path> copy;
    try {
        if (context.frame() != nullptr && context.frame()->keyboard != nullptr) {
            context.frame()->keyboard->hide();
        }
        const std::optional<fs::path> chosen = pick(context.window());
        if (!chosen) {
            co_return;
        }
        checkConfigurationArchiveSize(*chosen);
        copy = copyConfigurationArchive(*chosen, dataDirectory());

        const fs::path archivePath = *copy;
        QCoro::Task<ConfigurationArchive> reading =
            whileBusy(context, [archivePath] { return readConfigurationArchive(archivePath); });
        ConfigurationArchive archive = co_await reading;

        QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
        dialog->setTitle(QStringLiteral("Install configuration"));
        dialog->setPrimaryButtonText(QStringLiteral("Install"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        auto* panel = new QWidget();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(ui::plainLabel(QStringLiteral(
            "Replace customer lists, species, treatments, comment abbreviations, weather, document branding and "
            "export definitions. Inspection records will not be changed. A rollback copy is kept.")));
        QPointer<QCheckBox> apply = new ui::TouchCheckBox(QStringLiteral("Apply included device settings"));
        apply->setAccessibleName(QStringLiteral("Apply included device settings"));
        apply->setChecked(false);
        layout->addWidget(apply);
        layout->addWidget(ui::plainLabel(QString::fromUtf8(
            "Leave unchecked to keep this device\u2019s inspector, GPS, keyboard and other settings.")));
        if (archive.includesSync) {
            layout->addWidget(
                ui::plainLabel(QStringLiteral("This configuration also replaces the sync server and API key.")));
        }
        dialog->setContent(panel);

        QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
        const ui::DialogResult result = co_await shown;
        const bool applyDeviceSettings = apply != nullptr && apply->isChecked();
        if (dialog != nullptr) {
            dialog->deleteLater();
        }
        if (result != ui::DialogResult::Primary) {
            removeWithSidecars(*copy);
            co_return;
        }

        const std::string previousMode = context.settings().Mode;
        const ConfigurationPaths paths{assetsDirectory(), dataDirectory(), context.settingsFile()};
        QCoro::Task<void> committing =
            whileBusy(context, [paths, files = std::move(archive.files), applyDeviceSettings]() mutable {
                commitConfigurationSet(paths, std::move(files), applyDeviceSettings);
            });
        co_await committing;
        removeWithSidecars(*copy);
        copy.reset();

        takeUpInstalledSet(context, applyDeviceSettings, previousMode);
        QCoro::Task<void> told = context.showMessage(
            "Configuration installed", "Configuration is ready. Existing inspection records were retained.");
        co_await told;
        if (!context.dialogOpen()) {
            context.navigation().home(std::nullopt);
        }
    } catch (const std::exception& failure) {
        context.reportFailure("Configuration not installed", failure.what());
    }
    if (copy) {
        removeWithSidecars(*copy);
    }
}

}  // namespace pole::screens
