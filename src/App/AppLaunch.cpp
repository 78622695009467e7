#include "App/App.h"

#include "App/Startup.h"
#include "Configuration/BrandCatalogs.h"
#include "Core/CircumferenceReference.h"
#include "Core/Text.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Ui/VirtualKeyboard.h"

#include <QLabel>

#include <exception>
#include <string>

namespace pole {

void App::onLaunched() {
    logDiagnostic("OnLaunched entered");
    prepareDataFolders();
    QScreen* launchScreen = startupMonitor();
    createMainWindow();
    createWindowContent();
    initializeAppData();
    activateWindow(launchScreen);
}

void App::initializeAppData() {
    try {
        settings = loadSettings(locateSettingsFile(), nullptr);
        settings.Mode = "Handheld";

        if (settings.VirtualKeyboardEnabled && settings.Mode == "Handheld") {
            keyboard->setEnabled(true);
        } else {
            keyboard->setEnabled(false);
            keyboard->hide();
        }

        database = std::make_unique<Database>(dataDirectory() / "inspections.sqlite3",
                                              settings.Inspector, settings.TimeZone, true);

        const std::filesystem::path assets = assetsDirectory();
        try {
            BrandCatalog species = loadBrandCatalog(assets / "SpeciesBrands.xml", "species");
            BrandCatalog treatments = loadBrandCatalog(assets / "TreatBrands.xml", "preservative");
            database->importBrands({species, treatments});
        } catch (const std::exception& failure) {
            brandWarning = failure.what();
            logDiagnostic("Brand reference initialization warning: " + brandWarning);
        }

        try {
            database->importCircumferenceReferences(
                loadCircumferenceReference(assets / "reference-data" / "circumference-v1.csv"));
        } catch (const std::exception& failure) {
            circumferenceWarning = failure.what();
            logDiagnostic("Circumference reference initialization warning: " + circumferenceWarning);
        }

        database->gpsEnabled = settings.GpsEnabled;

        if (std::optional<Inspection> draft = database->latestDraft()) {
            inspection = std::move(*draft);
        } else if (std::vector<Inspection> all = database->searchInspections(""); !all.empty()) {
            inspection = std::move(all.front());
        } else {
            inspection = Inspection{};
            inspection.header.customer = settings.Customer;
            inspection.header.inspector = settings.Inspector;
        }

        if (inspection.status == kStatusDraft && trimWhitespace(inspection.header.inspector).empty() &&
            !settings.Inspector.empty()) {
            inspection.header.inspector = settings.Inspector;
            database->savePole(inspection);
        }

        integrityText = database->integrityCheck();
        startWeather();
        showHome();
    } catch (const std::exception& failure) {
        const std::string reason = failure.what();
        logDiagnostic("Local records initialization failed: " + reason);
        setSectionTitle("Quorvane");
        statusText->setText(QString::fromStdString("Unable to open local records: " + reason));
    }
}

void App::startWeather() {
    // Weather observations start here once the weather service exists.
}

}  // namespace pole
