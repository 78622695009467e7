#include "Screens/SettingsScreen.h"

#include "Configuration/SettingsRules.h"
#include "Platform/AppFolders.h"
#include "Screens/AuthenticationDialog.h"
#include "Screens/ConfigurationInstaller.h"
#include "Screens/DataControlsDialog.h"
#include "Screens/GpsDiagnostics.h"
#include "Screens/HandheldSettingEditor.h"
#include "Screens/ReportLayoutDialog.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsPage.h"
#include "Screens/SettingsSave.h"
#include "Ui/ContentDialog.h"

#include <QTimer>

namespace pole::screens {

SettingsScreen::SettingsScreen(ScreenContext& context, SyncSession& sync)
    : pickConfiguration(pickConfigurationPath),
      context_(context),
      sync_(sync),
      editor_(std::make_unique<HandheldSettingEditor>(
          context, [this] { return comPortNames ? comPortNames() : std::vector<std::string>{}; }, [this] { show(); })),
      dataControls_(std::make_unique<DataControlsDialog>(context)) {}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::show() {
    context_.setScreen("settings", "SETTINGS");
    context_.leavePage();
    page_ = std::make_shared<SettingsPage>(
        context_.page(), context_.settings(),
        [this](DeviceSettings saved) { saveSettings(context_, std::move(saved)); },
        [this](std::string key) { context_.start(QStringLiteral("Settings"), [this, key] { settingsAction(key); }); },
        [this] { context_.start(QStringLiteral("Back to Home"), [this] { settingsBack(); }); }, assetsDirectory());
    page_->render();
}

void SettingsScreen::settingsBack() { context_.navigation().home(std::nullopt); }

void SettingsScreen::settingsAction(const std::string& key) {
    switch (settingsActionFor(key)) {
        case SettingsAction::Authentication:
            context_.start(QStringLiteral("Authentication"), [this] { return authenticationDialog(context_, sync_); });
            break;
        case SettingsAction::Refresh:
            // Rebuilt once the event that asked for it has been handled, so that a
            // page is never torn down inside one of its own handlers.
            QTimer::singleShot(0, context_.window(), [this] {
                context_.start(QStringLiteral("Settings"), [this] {
                    if (context_.screenKey() == "settings") show();
                });
            });
            break;
        case SettingsAction::EditSetting:
            context_.start(QStringLiteral("Settings"), [this, key] { return editHandheldSetting(key); });
            break;
        case SettingsAction::DataControls:
            context_.start(QStringLiteral("Data Controls"), [this] { return dataControlsDialog(); });
            break;
        case SettingsAction::InstallConfiguration:
            context_.start(QStringLiteral("Install configuration file"),
                           [this] { return installConfiguration(context_, pickConfiguration); });
            break;
        case SettingsAction::ReportLayout:
            context_.start(QStringLiteral("Report Layout"), [this] { return reportLayoutDialog(context_); });
            break;
        case SettingsAction::GpsTest:
            context_.start(QStringLiteral("GPS test"), [this] { return showGpsTest(context_); });
            break;
        case SettingsAction::PortScan:
            context_.start(QStringLiteral("Port scan"),
                           [this] { return showGpsScan(context_, portScan, [this] { show(); }); });
            break;
        case SettingsAction::Ignored:
            break;
    }
}

QCoro::Task<void> SettingsScreen::editHandheldSetting(std::string key) { return editor_->edit(std::move(key)); }

QCoro::Task<void> SettingsScreen::dataControlsDialog() { return dataControls_->show(); }

}  // namespace pole::screens
