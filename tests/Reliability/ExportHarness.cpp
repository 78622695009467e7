// A process that keeps exporting, staging uploads and clearing until it is
// killed, in an order drawn from the seed, on one data folder: it saves
// Completed records (each with a photograph file in the media folder), writes
// the Excel, GeoPackage and Access exports and the report PDF into OUT under
// fixed names, stages the upload's backup and clears the records after a
// staging. It starts as the program does, claiming the data folder, and
// reports "start"; before each operation it writes "begin <operation>" and
// after it one line to stdout, unbuffered:
//   saved <pole number>     excel   geopackage   access   report   staged
//   cleared                 clear-refused
//
//   export_kill_harness DATA OUT REPORT_FORM FIRST_NUMBER SEED
#include "Configuration/ExportDefinitions.h"
#include "Core/Files.h"
#include "Core/ImageData.h"
#include "Core/ImageFileWriter.h"
#include "Platform/AppFolders.h"
#include "Records/DataFolderStart.h"
#include "Records/Database.h"
#include "Reports/AccessExport.h"
#include "Reports/ExcelWorkbook.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/ReportExport.h"
#include "Sync/SyncBackup.h"

#include "ExportFields.h"
#include "FakeAccessEngine.h"
#include "KillHarness.h"
#include "support/PassingRecord.h"

#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace pole;

namespace {

void report(const std::string& line) { test::reportLine(line); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DATA OUT REPORT_FORM FIRST_NUMBER SEED\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    try {
        const fs::path data = argv[1];
        const fs::path out = argv[2];
        const fs::path form = argv[3];
        long number = std::stol(argv[4]);
        std::mt19937 random(static_cast<unsigned>(std::stoul(argv[5])));
        fs::create_directories(data / "assets");
        prepareDataFolders(data / "assets", data);
        claimDataFolder(data);
        report("start");
        Database database(data / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);
        std::optional<std::string> staged;

        for (int round = 0; round < 100000; ++round) {
            const unsigned op = random() % 10;
            const std::vector<Inspection> records = database.searchInspections("");
            if (op < 3 || records.empty()) {
                report("begin save");
                const std::string pole = "P" + std::to_string(number++);
                const std::vector<std::uint8_t> bytes{0xFF, 0xD8, 0xFF, 'p', 'h', 'o', 't', 'o'};
                const fs::path photo = data / "media" / (pole + ".jpg");
                fs::create_directories(photo.parent_path());
                writeImageFile(photo, bytes);
                flushFolder(photo.parent_path());
                Inspection record = database.createInspection(std::nullopt);
                record = test::passingRecord(record);
                record.poleNumber = pole;
                record.fields["photo1"] = photo.string();
                record.fields["EDM"] = std::to_string(round);
                database.completeInspection(record);
                database.setPhoto(record, 1, ImageData{"image/jpeg", bytes});
                report("saved " + pole);
            } else if (op == 3) {
                report("begin excel");
                saveExcelExport(out / "poles.xlsx",
                                buildExportTable(records, test::reliabilityExportDefinition(kExcelExport)));
                report("excel");
            } else if (op == 4) {
                report("begin geopackage");
                exportGeoPackage(out / "poles.gpkg", test::reliabilityExportDefinition(kAccessExport),
                                 ListedInspections(records), database);
                report("geopackage");
            } else if (op == 5) {
                report("begin access");
                test::FakeAccessEngine engine(std::make_shared<test::FakeAccessScript>());
                exportAccess(out / "poles.accdb",
                             buildExportTable(records, test::reliabilityExportDefinition(kAccessExport)), database,
                             engine);
                report("access");
            } else if (op == 6) {
                report("begin report");
                const ListedInspections listed(records);
                reports::exportReport(out / "report.pdf", form, listed, reports::selectReportEntries(listed, false),
                                      reports::Layout::Legacy);
                report("report");
            } else if (op < 9) {
                report("begin staging");
                staged = sync::prepareSyncBackup(database, data).databaseDigest;
                report("staged");
            } else if (staged) {
                report("begin clearing");
                try {
                    database.clearSynced(*staged);
                    report("cleared");
                } catch (const std::runtime_error& error) {
                    // Records saved since the staging keep every record.
                    if (std::string(error.what()).rfind("Records changed during sync.", 0) != 0) throw;
                    report("clear-refused");
                }
                staged.reset();
            }
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "harness failed: %s\n", error.what());
        return 1;
    }
}
