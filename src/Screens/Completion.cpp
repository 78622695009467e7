#include "Screens/DocumentationScreen.h"

#include "Devices/CadastralCheck.h"
#include "Documentation/DrawingModel.h"
#include "Inspection/ContinueChecks.h"
#include "Screens/ScreenContext.h"

#include <exception>
#include <string>

namespace pole::screens {

QCoro::Task<void> DocumentationScreen::completeInspection() {
    ScreenContext& context = context_;
    Inspection& inspection = context.inspection();
    if (context.busy()) {
        context.setStatus("Wait for GPS or camera operation to finish.");
        co_return;
    }
    const std::string errors = completionErrorText(inspection);
    if (!errors.empty()) {
        QCoro::Task<void> told =
            context.showMessage(QStringLiteral("Cannot complete inspection"), QString::fromStdString(errors));
        co_await told;
        co_return;
    }

    const DeviceSettings& settings = context.settings();
    const CadastralCheckOutcome cadastral = checkCadastralLocation(
        *context.database(), inspection, settings.CheckGpsCadastral, settings.GpsToleranceMeters);
    const std::int64_t id = inspection.id;
    std::map<std::int64_t, std::string>& acknowledgedWarnings = context.acknowledgedWarnings();
    const auto accepted = acknowledgedWarnings.find(id);
    const std::string acknowledged = accepted != acknowledgedWarnings.end() ? accepted->second : std::string();
    if (cadastral.applicable && cadastral.result.status != 1 && cadastral.signature != acknowledged) {
        QCoro::Task<void> told = context.showMessage(QStringLiteral("GPS/Cadastral warning - may continue"),
                                                     QString::fromStdString(cadastral.result.message));
        co_await told;
        context.acknowledgedWarnings()[id] = cadastral.signature;
        if (inspection.id != id) co_return;
    }

    context.navigation().applyHandheldWeather();

    // The bitmap is written once more from the drawing as it stands; without
    // one (the documentation screen was not built for this record) from the
    // stored strokes. A drawing that cannot be written keeps the record a Draft.
    saveDrawing(inspectionFieldValue(inspection, "drawing_strokes"));
    if (drawingSaveFailed) co_return;

    try {
        context.database()->completeInspection(inspection);
    } catch (const std::exception& failure) {
        context.setStatus(failure.what());
        co_return;
    }
    inspection.status = kStatusCompleted;
    context.setDrawing(nullptr);
    // The database drops the location texts as typed; the record in memory
    // follows, so that a later save does not bring them back.
    for (const char* key : {"header_township", "header_range", "header_section"}) inspection.fields.erase(key);
    context.navigation().home(std::nullopt);
    context.setStatus("Inspection saved.");
}

}  // namespace pole::screens
