/*
 * Measures the peak resident memory of single pieces of work, each in a process of its own,
 * because the kernel's high-water mark belongs to a process and one piece of work would hide the
 * peak of the next. measureWorkMemory goes through its table and calls peakMemoryOf, which starts
 * the runner with --memory-probe. In that child, runMemoryProbe does the one job and prints its
 * peak, which the parent reads back as a number. The peak on many records is then set against the
 * peak on few.
 */
#include "PeakMemory.h"

#include "Process.h"
#include "ScratchFolder.h"

#include "Configuration/ExportDefinitions.h"
#include "Records/Database.h"
#include "Records/Schema.h"
#include "Reports/ExportTable.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/InspectionSource.h"
#include "Reports/ReportExport.h"
#include "Reports/ReportRows.h"
#include "Sync/SyncBackup.h"

#include <QGuiApplication>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

// The "VmHWM:" line of /proc/self/status (the peak resident set), in bytes.
double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives the figure in kB after some blanks; stod skips the blanks and stops at
        // the unit. "VmHWM: 5120 kB" becomes 5,242,880 bytes.
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    throw std::runtime_error("No VmHWM in /proc/self/status");
}

}  // namespace

double peakMemoryOf(const std::string& runner, const std::string& kind, const fs::path& database,
                    const fs::path& file) {
    // The order of the arguments is the one runMemoryProbe reads by position. Output that does not
    // start with a number makes stod throw.
    return std::stod(runProgram({runner, "--memory-probe", kind, database.string(), file.string()}));
}

int runMemoryProbe(int argc, char** argv) {
    try {
        if (argc != 5)
            throw std::runtime_error("Usage: --memory-probe backup|restore|export|report|sync|records DATABASE FILE");
        const std::string kind = argv[2];
        const fs::path database = argv[3];
        const fs::path file = argv[4];
        // The report draws text, which needs the application's fonts.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Qt keeps references to these two for as long as the application lives, so they are
        // declared before it. Only the report creates an application, which keeps Qt's share out
        // of the other peaks.
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        std::optional<QGuiApplication> application;
        if (kind == "report") application.emplace(qtArgc, qtArgv);
        // Opened before the kind is looked at, so the cost of an open database is part of every
        // probe's peak.
        Database opened(database, "Jordan Ellery", "", false);
        if (kind == "backup") {
            opened.backup(file, schema::kCurrentVersion);
        } else if (kind == "restore") {
            opened.restore(file, database.parent_path());
        } else if (kind == "export") {
            const ExportDefinition definition = loadExportDefinition(executableFolder() / "AccessExportFields.xml", 1);
            exportGeoPackage(file, definition, DatabaseInspections(opened), opened);
        } else if (kind == "report") {
            const DatabaseInspections records(opened);
            reports::exportReport(file, executableFolder() / "reports" / "report-background-legacy.png", records,
                                  reports::selectReportEntries(records, false), reports::Layout::Legacy);
        } else if (kind == "sync") {
            sync::prepareSyncBackup(opened, database.parent_path());
        } else if (kind == "records") {
            // What the report and the exports are given: every record, loaded.
            const std::vector<Inspection> records = opened.searchInspections("");
            if (records.empty()) throw std::runtime_error("No records in " + database.string());
        } else {
            throw std::runtime_error("Unknown probe " + kind);
        }
        // Memory the work has already freed still counts, as the mark does not fall. Standard
        // output carries the result to the parent, so failures go to standard error. The stream
        // prints six significant digits: 256,001,024 bytes arrive as 2.56001e+08.
        std::cout << peakResidentBytes() << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "memory probe failed: " << failure.what() << std::endl;
        return 1;
    }
}

// The small folder is the peer, so the ratio tells how far memory grows with the number of
// records. With 200 MB at the small count, 240 MB at the large one just meets the goal of 1.2.
void measureWorkMemory(const Options& options, const GeneratedFolder& large, const GeneratedFolder& small) {
    struct Work {
        const char* kind;
        const char* what;
        const char* file;
        bool goal;
    };
    // The last, without a goal: the part of the others that is the records
    // they are given.
    static constexpr Work kWork[] = {{"export", "GeoPackage export with pictures", "export.gpkg", true},
                                     {"report", "report PDF", "report.pdf", true},
                                     {"sync", "sync staging", "", true},
                                     {"records", "all records loaded", "", false}};
    const std::string runner = (executableFolder() / "orlantic_bench").string();
    // Each kind in the table must be one that runMemoryProbe knows, or the child ends with an
    // error.
    for (const Work& work : kWork) {
        const std::string name = fmt::format("{} peak memory, {} records", work.what, large.records);
        if (!selected(options, name)) continue;
        std::cerr << "measuring " << name << " ..." << std::endl;
        double peaks[2] = {0, 0};
        int index = 0;
        // The order matters: the first peak is reported as the measure and the second as its peer.
        for (const GeneratedFolder* folder : {&large, &small}) {
            const ScratchFolder out(options.work / "memory");
            peaks[index++] = peakMemoryOf(runner, work.kind, folder->database, out / work.file);
            // The sync probe works beside the database, not in the scratch folder, so these
            // folders are cleared before the next probe. For the other kinds there may be nothing
            // to remove, which remove_all accepts.
            fs::remove_all(folder->root / "sync-backup");
            fs::remove_all(folder->root / "sync-staging");
        }
        addResult(name, peaks[0], peaks[1], fmt::format("the same at {} records", small.records),
                  work.goal ? std::optional(1.2) : std::nullopt, true);
    }
}

}  // namespace pole::bench
