#include "Screens/FileOperation.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/Files.h"
#include "Records/Database.h"
#include "Records/Schema.h"
#include "Reports/AccessExport.h"
#include "Reports/ExcelWorkbook.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/InspectionSource.h"

#include <QString>

#include <array>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace pole::screens {
namespace {

// In the order of the enumeration.
const std::array<FileOperationInfo, 5> kOperations{{
    {true, "Save database backup", "ZUNO VESK backup", "*.veskbackup", "veskbackup", "", 0, "Backup saved",
     "Saving backup..."},
    {false, "Select ZUNO VESK backup", "ZUNO VESK backup", "*.veskbackup", "veskbackup", "", 0, "Restore complete",
     "Restoring backup..."},
    {true, "Export Excel workbook", "Excel workbook", "*.xlsx", "xlsx", "ExcelExportFields.xml", 0, "Export saved",
     "Exporting Excel workbook..."},
    {true, "Export Microsoft Access database", "Microsoft Access database", "*.accdb", "accdb",
     "AccessExportFields.xml", 1, "Export saved", "Exporting Access database..."},
    {true, "Export GeoPackage", "GeoPackage", "*.gpkg", "gpkg", "AccessExportFields.xml", 1, "Export saved",
     "Exporting GeoPackage..."},
}};

}  // namespace

const FileOperationInfo& fileOperationInfo(FileOperation operation) {
    const auto index = static_cast<std::size_t>(operation);
    if (index >= kOperations.size()) throw std::invalid_argument("Unknown file operation.");
    return kOperations[index];
}

std::string suggestedTransferFileName(FileOperation operation) {
    return std::string("ZUNO VESK Records.") + fileOperationInfo(operation).extension;
}

std::string fileNameExtension(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return "";
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

void checkTransferFileExtension(const fs::path& path, FileOperation operation) {
    const QString wanted = QStringLiteral(".") + QString::fromUtf8(fileOperationInfo(operation).extension);
    if (QString::fromStdString(fileNameExtension(path)).compare(wanted, Qt::CaseInsensitive) != 0) {
        throw std::runtime_error("Select a filename with the displayed file extension.");
    }
}

void performFileOperation(FileOperationJob job, Database& database, AccessEngine& accessEngine) {
    switch (job.operation) {
        case FileOperation::Backup:
            database.backup(job.target, schema::kCurrentVersion, job.progress);
            return;
        case FileOperation::Restore:
            database.restore(job.target, job.dataFolder, job.progress);
            return;
        case FileOperation::ExcelExport:
        case FileOperation::AccessExport:
        case FileOperation::GeoPackageExport:
            break;
    }
    const FileOperationInfo& info = fileOperationInfo(job.operation);
    const ExportDefinition definition = loadExportDefinition(job.assets / info.definitionFile, info.definitionMode);
    if (job.operation == FileOperation::GeoPackageExport) {
        // Read from the database a batch at a time: the file may hold every
        // record with its pictures.
        exportGeoPackage(job.target, definition, DatabaseInspections(database), database, job.progress);
        return;
    }
    // The records are read here, off the window's thread, a batch at a time,
    // while the bar moves: with photographs in their rows, thousands take
    // seconds to read. A machine without the Access engine says so first.
    ProgressSteps steps(job.progress, {40, 60});
    steps.next();
    if (job.operation == FileOperation::AccessExport) requireAccessEngine(accessEngine);
    const DatabaseInspections source(database);
    const std::vector<std::int64_t> ids = source.ids();
    std::vector<Inspection> records;
    records.reserve(ids.size());
    forEachInspection(source, ids, [&](Inspection& record) {
        records.push_back(std::move(record));
        steps.advance(records.size(), ids.size());
    });
    const ExportTable table = buildExportTable(std::move(records), definition);
    steps.next();
    const Progress writing = [&steps](std::size_t done, std::size_t total) { steps.advance(done, total); };
    if (job.operation == FileOperation::ExcelExport) {
        saveExcelExport(job.target, table, writing);
    } else {
        exportAccess(job.target, table, database, accessEngine, writing);
    }
    steps.finish();
}

}  // namespace pole::screens
