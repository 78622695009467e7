#include "App/App.h"

#include "App/MainWindow.h"
#include "Documentation/DrawingModel.h"
#include "Inspection/RecordMaintenance.h"
#include "Screens/RecordMaintenance.h"
#include "Platform/AppFolders.h"
#include "Ui/ContentDialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace pole {


QCoro::Task<void> App::copyPreviousRecord() {
    return poleScreen->copyPreviousRecord();
}

QCoro::Task<void> App::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                    std::optional<std::int64_t> neighbour) {
    return screens::deleteRecord(context, id, std::move(uuid), std::move(poleNumber), neighbour);
}

QCoro::Task<void> App::clearAllRecords() {
    return screens::clearAllRecords(context);
}

}  // namespace pole
