// The power goes right after the user is told that an output is saved: the
// Excel, GeoPackage and Access exports, the report PDF, the timesheet PDF and
// the upload's backup. What the user was told of must be whole at its name on
// the disk a restarted machine finds, and each flush the output asks for is
// needed: with any one of them left out, the output is lost or broken.
// A flush is taken as done only when the system was really asked to force
// the file or folder (support/PowerLoss.h), so a flush that answers success
// without forcing anything shows too.
#include "Configuration/ExportDefinitions.h"
#include "Core/ImageData.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Reports/AccessExport.h"
#include "Reports/ExcelWorkbook.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/InspectionSource.h"
#include "Reports/ReportExport.h"
#include "Sync/SyncBackup.h"
#include "Timesheets/TimesheetPdf.h"

#include "ExportFields.h"
#include "FakeAccessEngine.h"
#include "KillHarness.h"
#include "support/GuiApplication.h"
#include "support/PassingRecord.h"
#include "support/PowerLoss.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "(missing)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

timesheet::Sheet week() {
    timesheet::Sheet sheet;
    sheet.weekEnding = "2026-06-06";
    sheet.inspector = "Ann Lee";
    sheet.job = "J-7";
    sheet.customer = "North Ridge Power";
    sheet.rows.push_back({0, "Ann Lee", {32, 32, 32, 32, 32, std::nullopt, std::nullopt}});
    return sheet;
}

// One kind of output: how it is written, and where (relative to the data
// folder) the user was told it is.
struct Output {
    const char* name;
    std::function<fs::path(Database&, const fs::path& data)> write;
    // SQLite forces the file itself at its last commit, so that the flush the
    // program adds before the move finds nothing left to force.
    bool forcedByItsWriter = false;
};

const std::vector<Output>& outputs() {
    static const std::vector<Output> all{
        {"excel",
         [](Database& database, const fs::path& data) {
             saveExcelExport(
                 data / "out" / "poles.xlsx",
                 buildExportTable(database.searchInspections(""), test::reliabilityExportDefinition(kExcelExport)));
             return fs::path("out/poles.xlsx");
         }},
        {"geopackage",
         [](Database& database, const fs::path& data) {
             exportGeoPackage(data / "out" / "poles.gpkg", test::reliabilityExportDefinition(kAccessExport),
                              ListedInspections(database.searchInspections("")), database);
             return fs::path("out/poles.gpkg");
         },
         true},
        {"access",
         [](Database& database, const fs::path& data) {
             test::FakeAccessEngine engine(std::make_shared<test::FakeAccessScript>());
             exportAccess(
                 data / "out" / "poles.accdb",
                 buildExportTable(database.searchInspections(""), test::reliabilityExportDefinition(kAccessExport)),
                 database, engine);
             return fs::path("out/poles.accdb");
         }},
        {"report",
         [](Database& database, const fs::path& data) {
             const fs::path form = fs::path(test::harnessProgram("reports")) / "report-background-legacy.png";
             const ListedInspections records(database.searchInspections(""));
             reports::exportReport(data / "out" / "report.pdf", form, records,
                                   reports::selectReportEntries(records, false), reports::Layout::Legacy);
             return fs::path("out/report.pdf");
         }},
        {"timesheet",
         [](Database&, const fs::path& data) {
             timesheet::writeTimesheetPdf(data / "out" / "timesheet.pdf", data / "logo.png", week());
             return fs::path("out/timesheet.pdf");
         }},
        {"upload backup",
         [](Database& database, const fs::path& data) {
             sync::prepareSyncBackup(database, data);
             for (const auto& entry : fs::directory_iterator(data / "sync-backup")) {
                 return entry.path().lexically_relative(data);
             }
             return fs::path("sync-backup/(none)");
         },
         true},
    };
    return all;
}

// A data folder with a few records, then one output written under a power
// loss that goes once the output is reported.
class OutputDevice {
public:
    OutputDevice() {
        test::guiApplication();
        fs::create_directories(data() / "out");
        fs::create_directories(dir_ / "assets");
        fs::create_directories(dir_ / "runtime");
        prepareDataFolders(dir_ / "assets", data());
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        logo.save(QString::fromStdString((data() / "logo.png").string()), "PNG");
        database_ =
            std::make_unique<Database>(data() / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);
        for (int i = 0; i < 3; ++i) {
            Inspection record = test::passingRecord(database_->createInspection(std::nullopt));
            record.poleNumber = "P" + std::to_string(100 + i);
            database_->completeInspection(record);
            database_->setPhoto(record, 1, ImageData{"image/jpeg", {0xFF, 0xD8, 0xFF, 'p', 'h', 'o', 't', 'o'}});
        }
    }
    ~OutputDevice() { prepareDataFolders({}, {}); }

    fs::path data() const { return dir_ / "data"; }

    struct Run {
        std::string problem;  // empty: the output is whole after the loss
        std::vector<test::PowerLoss::Flush> flushes;
    };

    // Writes the output with the chosen flushes missing; the power goes when
    // it is reported, every write not forced to disk lost.
    Run write(const Output& output, const std::function<bool(const test::PowerLoss::Flush&)>& missing) {
        Run run;
        test::PowerLoss power(data(), 1, test::PowerLoss::Loss::Everything);
        power.dropFlushes(missing);
        fs::path written;
        try {
            written = output.write(*database_, data());
        } catch (const std::exception& error) {
            run.problem = std::string("the output failed with the power on: ") + error.what();
        }
        power.mark();
        power.cutNow();
        run.flushes = power.flushes();
        database_.reset();
        power.restart();
        if (!run.problem.empty()) return run;
        if (!power.fault().empty()) run.problem = power.fault();
        const std::string before = bytesOf(fs::path(data().native() + ".lost") / written);
        const std::string after = bytesOf(data() / written);
        if (after != before) {
            run.problem =
                written.string() + (after == "(missing)" ? " is missing" : " is not whole") + " after the loss";
        }
        return run;
    }

private:
    test::TempDir dir_;
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "runtime").c_str()};
    std::unique_ptr<Database> database_;
};

// The program's own flushes: SQLite's come with its synchronous setting.
bool isProgramsFlush(const test::PowerLoss::Flush& flush, const fs::path& data) {
    const std::string name = flush.target.filename().string();
    if (flush.kind == FlushTarget::File &&
        (name.ends_with(".sqlite3") || name.ends_with("-wal") || name.ends_with("-journal"))) {
        return false;
    }
    return flush.target.lexically_relative(data).string().rfind("..", 0) != 0;
}

TEST(OutputPowerLoss, EachReportedOutputIsWholeAndEveryFlushOfItIsNeeded) {
    for (const Output& output : outputs()) {
        SCOPED_TRACE(output.name);
        std::vector<test::PowerLoss::Flush> flushes;
        fs::path data;
        {
            OutputDevice device;
            const OutputDevice::Run run = device.write(output, [](const test::PowerLoss::Flush&) { return false; });
            EXPECT_EQ(run.problem, "") << "with every flush";
            flushes = run.flushes;
            data = fs::canonical(device.data().parent_path()) / "data";
        }
        // The flush of the finished file before it takes its name (with the
        // earlier flushes of its kind of file in that folder, where its writer
        // forces it too), and the flush of the folder that gives it the name.
        std::optional<std::size_t> lastFile;
        std::optional<std::size_t> lastFolder;
        for (std::size_t i = 0; i < flushes.size(); ++i) {
            if (!isProgramsFlush(flushes[i], data)) continue;
            (flushes[i].kind == FlushTarget::File ? lastFile : lastFolder) = i;
        }
        if (!lastFile || !lastFolder) {
            ADD_FAILURE() << "the output is not flushed";
            continue;
        }
        const fs::path file = flushes[*lastFile].target;
        const auto sameFile = [&](const test::PowerLoss::Flush& flush) {
            // Each run has a data folder and temporary names of its own.
            return flush.kind == FlushTarget::File &&
                   flush.target.parent_path().filename() == file.parent_path().filename() &&
                   flush.target.extension() == file.extension();
        };
        struct Left {
            std::string what;
            std::function<bool(std::size_t, const test::PowerLoss::Flush&)> out;
        };
        std::vector<Left> tries{
            {"the folder flush of " + flushes[*lastFolder].target.lexically_relative(data).string(),
             [&](std::size_t i, const test::PowerLoss::Flush&) { return i == *lastFolder; }},
            {"every flush of " + file.lexically_relative(data).string(),
             [&](std::size_t i, const test::PowerLoss::Flush& flush) { return i <= *lastFile && sameFile(flush); }},
        };
        if (!output.forcedByItsWriter) {
            tries.push_back({"the last flush of " + file.lexically_relative(data).string(),
                             [&](std::size_t i, const test::PowerLoss::Flush&) { return i == *lastFile; }});
        }
        for (const Left& left : tries) {
            OutputDevice device;
            std::size_t counted = 0;
            const OutputDevice::Run run =
                device.write(output, [&](const test::PowerLoss::Flush& flush) { return left.out(counted++, flush); });
            EXPECT_NE(run.problem, "") << left.what << " left out, and the output survived the loss";
        }
    }
}

}  // namespace
}  // namespace pole
