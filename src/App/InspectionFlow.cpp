#include "App/App.h"

#include "Configuration/CustomFieldLayout.h"
#include "Devices/CadastralCheck.h"
#include "Inspection/ContinueChecks.h"

#include <exception>
#include <string>

namespace pole {

bool App::saveInspection() {
    return context.saveInspection();
}

QCoro::Task<void> App::continueToNotes() {
    return poleScreen->continueToNotes();
}

QCoro::Task<void> App::completeInspection() {
    if (busy) {
        setStatus("Wait for GPS or camera operation to finish.");
        co_return;
    }
    const std::string errors = completionErrorText(inspection);
    if (!errors.empty()) {
        co_await showMessage(QStringLiteral("Cannot complete inspection"), QString::fromStdString(errors));
        co_return;
    }

    const CadastralCheckOutcome cadastral =
        checkCadastralLocation(*database, inspection, settings.CheckGpsCadastral, settings.GpsToleranceMeters);
    const std::int64_t id = inspection.id;
    const auto accepted = acknowledgedWarnings.find(id);
    const std::string acknowledged = accepted != acknowledgedWarnings.end() ? accepted->second : std::string();
    if (cadastral.applicable && cadastral.result.status != 1 && cadastral.signature != acknowledged) {
        co_await showMessage(QStringLiteral("GPS/Cadastral warning - may continue"),
                             QString::fromStdString(cadastral.result.message));
        acknowledgedWarnings[id] = cadastral.signature;
        if (inspection.id != id) co_return;
    }

    // The weather refresh joins this flow with the weather service.

    // The bitmap is written once more from the drawing as it stands; without
    // one (the documentation screen was not built for this record) from the
    // stored strokes. A drawing that cannot be written keeps the record a Draft.
    saveDrawing(inspectionFieldValue(inspection, "drawing_strokes"));
    if (drawingSaveFailed) co_return;

    try {
        database->completeInspection(inspection);
    } catch (const std::exception& failure) {
        setStatus(failure.what());
        co_return;
    }
    inspection.status = kStatusCompleted;
    drawing.reset();
    // The database drops the location texts as typed; the record in memory
    // follows, so that a later save does not bring them back.
    for (const char* key : {"header_township", "header_range", "header_section"}) inspection.fields.erase(key);
    showHome();
    setStatus("Inspection saved.");
}

}  // namespace pole
