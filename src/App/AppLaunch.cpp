#include "App/App.h"

#include "App/AppScreens.h"
#include "App/MainWindow.h"
#include "App/Startup.h"
#include "Configuration/BrandCatalogs.h"
#include "Core/CircumferenceReference.h"
#include "Core/Text.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Timesheets/InvoiceConsolidation.h"
#include "Ui/VirtualKeyboard.h"

#include "Records/DataFolderStart.h"
#include "Records/IntegrityCheck.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace pole {

void App::onLaunched() {
    logDiagnostic("OnLaunched entered");
    prepareDataFolders();
    claimDataFolder(cachedDataDirectory());
    QScreen* launchScreen = startupMonitor();
    createMainWindow();
    createWindowContent();
    initializeAppData();
    activateWindow(launchScreen);
}

void App::initializeAppData() {
    DeviceSettings& settings = context.settings();
    Inspection& inspection = context.inspection();
    ui::VirtualKeyboard& keyboard = *context.frame()->keyboard;
    try {
        settings = loadSettings(locateSettingsFile(), nullptr);
        settings.Mode = "Handheld";

        if (settings.VirtualKeyboardEnabled && settings.Mode == "Handheld") {
            keyboard.setEnabled(true);
        } else {
            keyboard.setEnabled(false);
            keyboard.hide();
        }

        context.setDatabase(std::make_unique<Database>(dataDirectory() / "inspections.sqlite3", settings.Inspector,
                                                       settings.TimeZone, true, consolidateInvoiceDesigns));
        Database& database = *context.database();
        removeUnreferencedRestoreFolders(
            cachedDataDirectory(), [&database](const std::string& folder) { return database.namesMediaIn(folder); });

        const std::filesystem::path assets = assetsDirectory();
        try {
            BrandCatalog species = loadBrandCatalog(assets / "SpeciesBrands.xml", "species");
            BrandCatalog treatments = loadBrandCatalog(assets / "TreatBrands.xml", "preservative");
            database.importBrands({species, treatments});
        } catch (const std::exception& failure) {
            pages->pole.brandWarning = failure.what();
            logDiagnostic("Brand reference initialization warning: " + pages->pole.brandWarning);
        }

        try {
            database.importCircumferenceReferences(
                loadCircumferenceReference(assets / "reference-data" / "circumference-v1.csv"));
        } catch (const std::exception& failure) {
            pages->pole.circumferenceWarning = failure.what();
            logDiagnostic("Circumference reference initialization warning: " + pages->pole.circumferenceWarning);
        }

        database.gpsEnabled = settings.GpsEnabled;

        // The newest Draft, else the newest record: one record is read, not all of them.
        if (std::optional<Inspection> record = database.startupRecord()) {
            inspection = std::move(*record);
        } else {
            inspection = Inspection{};
            inspection.header.customer = settings.Customer;
            inspection.header.inspector = settings.Inspector;
        }

        if (inspection.status == kStatusDraft && trimWhitespace(inspection.header.inspector).empty() &&
            !settings.Inspector.empty()) {
            inspection.header.inspector = settings.Inspector;
            database.savePole(inspection);
        }

        startWeather();
        showHome();
        startIntegrityCheck();
    } catch (const std::exception& failure) {
        const std::string reason = failure.what();
        logDiagnostic("Local records initialization failed: " + reason);
        context.frame()->setSectionTitle("Quorvane");
        context.setStatus("Unable to open local records: " + reason);
    }
}

void App::startIntegrityCheck() {
    stopIntegrityCheck();
    auto check = std::make_shared<IntegrityCheck>(context.database()->path());
    runningIntegrityCheck = check;
    // The watcher lives with the window: a result arriving after the window
    // has gone is dropped, and so is one of a check that was superseded.
    auto* watcher = new QFutureWatcher<std::string>(window.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, check] {
        watcher->deleteLater();
        if (runningIntegrityCheck != check) return;
        runningIntegrityCheck.reset();
        pages->home.integrityText = watcher->result();
        pages->home.showIntegrityText();
    });
    // Started from the event loop, so that the first frame is drawn before the
    // check competes with it for the disk.
    QTimer::singleShot(0, watcher, [this, watcher, check] {
        if (runningIntegrityCheck != check) return;
        integrityFuture = QtConcurrent::run([check]() -> std::string {
            try {
                return check->run();
            } catch (const std::exception& failure) {
                return failure.what();
            }
        });
        watcher->setFuture(integrityFuture);
    });
}

void App::stopIntegrityCheck() {
    if (runningIntegrityCheck == nullptr) return;
    // An interrupt that arrives while the check's statement is starting is
    // cleared by SQLite, so the cancel is repeated until the check has ended.
    // A check that has not started yet ends at once; one never started leaves
    // an empty future, which counts as finished.
    runningIntegrityCheck->cancel();
    while (!integrityFuture.isFinished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        runningIntegrityCheck->cancel();
    }
    runningIntegrityCheck.reset();
}

}  // namespace pole
