// The benchmark runner: builds (or reuses) the data folders, runs each measure
// several times, interleaved with its peer, and prints one line per measure.

#include "ExportBench.h"
#include "Generator.h"
#include "Measure.h"
#include "NmeaBench.h"
#include "PeakMemory.h"
#include "PlainBackup.h"
#include "Process.h"
#include "ReportBench.h"
#include "ScratchFolder.h"
#include "StartupProbe.h"
#include "SyncBench.h"

#include "App/App.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "Core/Files.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Records/RecordDigest.h"
#include "Records/Schema.h"
#include "Ui/Accessibility.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <sqlite3.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

constexpr const char* kGeneratorVersion = "orlantic-bench-data 2";

// The folder with the records, generated once and reused while its stamp matches.
GeneratedFolder dataFolder(const fs::path& work, std::size_t records) {
    const fs::path root = work / fmt::format("data-{}", records);
    const fs::path stamp = work / fmt::format("data-{}.stamp", records);
    const std::string expected = fmt::format("{} {}", kGeneratorVersion, records);
    GeneratedFolder folder;
    folder.root = root;
    folder.database = root / "inspections.sqlite3";
    folder.records = records;
    std::string found;
    if (std::ifstream in(stamp); in) std::getline(in, found);
    if (found == expected && fs::exists(folder.database)) return folder;

    fs::remove(stamp);
    fs::remove_all(root);
    std::cerr << "generating " << records << " records in " << root << " ..." << std::endl;
    const double took =
        secondsOf([&] { folder = generateDataFolder(root, records, executableFolder() / "settings.xml"); });
    std::cerr << fmt::format("generated in {:.1f} s", took) << std::endl;
    std::ofstream(stamp) << expected << '\n';
    return folder;
}

std::uintmax_t folderBytes(const fs::path& root) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) bytes += entry.file_size();
    }
    return bytes;
}

// A second connection that writes one column of one row the plainest way:
// the statement prepared once, the commit flushed as the program's connection does.
class BareUpdate {
public:
    explicit BareUpdate(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &connection_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("Cannot open " + file.string());
        }
        sqlite3_exec(connection_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(connection_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(connection_, "UPDATE inspections SET notes=? WHERE id=?", -1, &update_, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(connection_));
        }
    }
    ~BareUpdate() {
        sqlite3_finalize(update_);
        sqlite3_close(connection_);
    }
    BareUpdate(const BareUpdate&) = delete;
    BareUpdate& operator=(const BareUpdate&) = delete;

    void run(std::int64_t id, const std::string& notes) {
        sqlite3_reset(update_);
        sqlite3_bind_text(update_, 1, notes.c_str(), static_cast<int>(notes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update_, 2, id);
        if (sqlite3_step(update_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(connection_));
    }

private:
    sqlite3* connection_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
};

void measureRecordPaths(const Options& options, const Runs& runs, const GeneratedFolder& folder) {
    Database database(folder.database, "Jordan Ellery", "", false);
    BareUpdate bare(folder.database);

    // Index 5 is a Completed record without media, index 20 one with three
    // photographs and a drawing; ids are the index plus one.
    for (const auto& [label, id] : {std::pair{"savePole, record without media", std::int64_t{6}},
                                    std::pair{"savePole, record with photos and drawing", std::int64_t{21}}}) {
        Inspection record = database.loadInspection(id);
        const std::string notes = record.notes.substr(0, 200);
        int own = 0;
        int peer = 0;
        measure(
            options, label, runs.light,
            [&] {
                record.notes = notes + (++own % 2 == 0 ? " (a)" : " (b)");
                database.savePole(record);
            },
            "one bare UPDATE of the same row, synchronous FULL",
            [&] { bare.run(id, notes + (++peer % 2 == 0 ? " (a)" : " (b)")); }, 1.5, 5);
    }

    const std::string poleNumber = samplePoleNumber(folder.records / 2);
    measure(options, "searchInspections for a pole number", runs.light, [&] {
        if (database.searchInspections(poleNumber).size() != 1) throw std::runtime_error("search found no record");
    });

    measure(options, "integrity check", runs.heavy, [&] {
        if (database.integrityCheck() != "ok") throw std::runtime_error("integrity check failed");
    });

    std::vector<std::string> sha256sum{"sha256sum", folder.database.string()};
    for (const std::string& file : mediaFiles(folder.root)) sha256sum.push_back(file);
    measure(
        options, "record digest", runs.heavy, [&] { databaseDigest(database); },
        "sha256sum over the database and media files", [&] { runProgram(sha256sum); }, 1.3);
}

// The peak memory of one backup and one restore of the large folder against
// the same at the small one, each in a process of its own: it must not grow
// with the number of records.
void measurePeakMemory(const Options& options, const GeneratedFolder& large, const GeneratedFolder& small) {
    const std::string backupName = fmt::format("backup peak memory, {} records", large.records);
    const std::string restoreName = fmt::format("restore peak memory, {} records", large.records);
    if (!options.only.empty() && backupName.find(options.only) == std::string::npos &&
        restoreName.find(options.only) == std::string::npos) {
        return;
    }
    std::cerr << "measuring peak memory ..." << std::endl;
    const std::string runner = (executableFolder() / "orlantic_bench").string();
    const ScratchFolder out(options.work / "memory");
    double backups[2] = {0, 0};
    double restores[2] = {0, 0};
    int index = 0;
    for (const GeneratedFolder* folder : {&large, &small}) {
        const fs::path file = out / fmt::format("backup-{}.veskbackup", folder->records);
        backups[index] = peakMemoryOf(runner, "backup", folder->database, file);
        const fs::path target = out / fmt::format("restore-{}", folder->records);
        fs::create_directories(target);
        restores[index] = peakMemoryOf(runner, "restore", target / "inspections.sqlite3", file);
        fs::remove_all(target);
        fs::remove(file);
        ++index;
    }
    const std::string peer = fmt::format("the same at {} records", small.records);
    addResult(backupName, backups[0], backups[1], peer, 1.5, true);
    addResult(restoreName, restores[0], restores[1], peer, 1.5, true);
}

void measureBackupAndRestore(const Options& options, const Runs& runs, const GeneratedFolder& folder) {
    const ScratchFolder out(options.work / "out");
    const fs::path ours = out / "backup.sqlite3";
    const fs::path theirs = out / "sqlite3-backup.sqlite3";
    const fs::path kept = out / "restore-source.sqlite3";
    const std::vector<std::string> media = mediaFiles(folder.root);
    {
        Database database(folder.database, "Jordan Ellery", "", false);
        measure(
            options, "backup", runs.heavy,
            [&] {
                database.backup(ours, schema::kCurrentVersion);
                if (!fs::exists(kept)) {
                    fs::rename(ours, kept);
                } else {
                    fs::remove(ours);
                }
            },
            "sqlite3 .backup, the media files appended to one file and flushed, PRAGMA integrity_check",
            [&] { plainBackup(folder.database, media, theirs); }, 1.3);
    }
    if (!options.only.empty() && std::string("restore").find(options.only) == std::string::npos) return;
    Database database(folder.database, "Jordan Ellery", "", false);
    if (!fs::exists(kept)) database.backup(kept, schema::kCurrentVersion);
    const ScratchFolder target(options.work / "restore-target");
    {
        Database live(target / "inspections.sqlite3", "Jordan Ellery", "", false);
        // The first one fills the empty file; the timed ones replace like for like.
        if (runs.restoreWarmUp) live.restore(kept, target.path());
        // The staged file a restore deletes after it returns is gone before
        // the backup starts, so that the backup does not share the disk
        // with it.
        measureTimed(
            options, "restore", runs.restore,
            [&] {
                const double seconds = secondsOf([&] { live.restore(kept, target.path()); });
                live.waitForRemovals();
                return seconds;
            },
            "the program's own backup",
            [&] {
                const double seconds = secondsOf([&] { database.backup(ours, schema::kCurrentVersion); });
                fs::remove(ours);
                return seconds;
            },
            2.0);
    }
}

void measureStartup(const Options& options, const Runs& runs, const GeneratedFolder& large,
                    const GeneratedFolder& small) {
    const std::string runner = (executableFolder() / "orlantic_bench").string();
    const auto launch = [&](const fs::path& folder) { return timeStartup(runner, folder); };
    // The first start of a folder imports the reference catalogues; it is not timed.
    launch(large.root);
    launch(small.root);
    if (!options.only.empty() && std::string("start-up").find(options.only) == std::string::npos) return;
    std::cerr << "measuring start-up ..." << std::endl;
    std::vector<double> largeTimes;
    std::vector<double> smallTimes;
    for (int run = 0; run < runs.startup; ++run) {
        largeTimes.push_back(launch(large.root));
        smallTimes.push_back(launch(small.root));
    }
    addResult(fmt::format("start-up to the home screen, {} records", large.records), median(largeTimes),
              median(smallTimes), fmt::format("the same at {} records", small.records), 2.0);
}

// The program's App on a data folder, launched as at start-up, kept open for
// the home screen measures.
class HomeSession {
public:
    explicit HomeSession(const fs::path& folder) {
        setDataDirectoryOverride(folder);
        configureLogging(folder, "Orlantic");
        app_ = std::make_unique<App>();
        app_->onLaunched();
        QCoreApplication::processEvents();
        if (app_->context.screenKey() != "home")
            throw std::runtime_error("The home screen did not open on " + folder.string());
    }

    App& app() { return *app_; }

    // Builds the home screen for the record and lets it lay out and paint.
    void show(std::optional<std::int64_t> id) {
        app_->showHome(id);
        QCoreApplication::processEvents();
    }

    // Clicks a tile of the home screen as a user does.
    void click(const char* caption) {
        auto* button = ui::findByAccessibleName<QAbstractButton>(app_->window.get(), QString::fromUtf8(caption));
        if (button == nullptr || !button->isEnabled()) throw std::runtime_error(std::string("No tile ") + caption);
        button->click();
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<App> app_;
};

void measureHome(const Options& options, const Runs& runs, const GeneratedFolder& large, const GeneratedFolder& small) {
    const std::string count = fmt::format("{} records", large.records);
    const std::string buildName = "home screen build, " + count;
    const std::string stepName = "PREV/NEXT on the home screen, " + count;
    if (!options.only.empty() && buildName.find(options.only) == std::string::npos &&
        stepName.find(options.only) == std::string::npos) {
        return;
    }
    HomeSession largeHome(large.root);
    HomeSession smallHome(small.root);
    const std::string peer = fmt::format("the same at {} records", small.records);
    measure(
        options, buildName, runs.light, [&] { largeHome.show(std::nullopt); }, peer,
        [&] { smallHome.show(std::nullopt); }, 2.0);

    // Stepping from a record in the middle: NEXT, then PREV back, and so on.
    largeHome.show(static_cast<std::int64_t>(large.records / 2));
    smallHome.show(static_cast<std::int64_t>(small.records / 2));
    int largeStep = 0;
    int smallStep = 0;
    measure(
        options, stepName, runs.light,
        [&] { largeHome.click(++largeStep % 2 == 1 ? "Next record" : "Previous record"); }, peer,
        [&] { smallHome.click(++smallStep % 2 == 1 ? "Next record" : "Previous record"); }, 2.0);
    setDataDirectoryOverride({});
}

Options parseOptions(int argc, char** argv) {
    Options options;
    options.work = fs::current_path() / "bench-work";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--quick") {
            options.quick = true;
            options.records = 1000;
        } else if (argument == "--records") {
            options.records = static_cast<std::size_t>(std::stoul(value()));
        } else if (argument == "--work") {
            options.work = fs::absolute(value());
        } else if (argument == "--only") {
            options.only = value();
        } else {
            throw std::runtime_error("Usage: orlantic_bench [--quick] [--records N] [--work FOLDER] [--only TEXT]");
        }
    }
    if (options.records < 100) throw std::runtime_error("--records must be at least 100");
    return options;
}

int run(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    Runs runs;
    if (options.quick) runs = Runs{7, 3, 1, 3, false, 1};
    fs::create_directories(options.work);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "orlantic_bench";
    char* qtArgv[] = {name, nullptr};
    Application application(qtArgc, qtArgv);

    const double total = secondsOf([&] {
        checkStoredForm(options.work / "stored-form-check");
        const GeneratedFolder large = dataFolder(options.work, options.records);
        const GeneratedFolder small = dataFolder(options.work, 100);
        measureStartup(options, runs, large, small);
        measureHome(options, runs, large, small);
        measureRecordPaths(options, runs, large);
        measureBackupAndRestore(options, runs, large);
        measurePeakMemory(options, large, small);
        measureReport(options, runs, large);
        measureExports(options, runs, large);
        measureNmea(options, runs);
        measureSyncStaging(options, runs, large);
        // Memory is held against a folder a tenth the size (100 records for a quick run).
        const GeneratedFolder tenth = dataFolder(options.work, options.records >= 10'000 ? 1000 : 100);
        measureWorkMemory(options, large, tenth);

        std::cout << fmt::format(
            "# {} records ({} with three photos and a drawing), data folder {:.0f} MB; "
            "{} cores; load average at the end {}\n",
            large.records, (large.records + 19) / 20, folderBytes(large.root) / 1e6,
            std::thread::hardware_concurrency(), [] {
                double load[1] = {0};
                return ::getloadavg(load, 1) == 1 ? fmt::format("{:.1f}", load[0]) : "?";
            }());
    });
    for (const Line& line : results()) printLine(line);
    std::cerr << fmt::format("benchmark finished in {:.0f} s", total) << std::endl;
    return 0;
}

}  // namespace

}  // namespace pole::bench

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--startup-probe") return pole::bench::runStartupProbe(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--memory-probe") return pole::bench::runMemoryProbe(argc, argv);
    try {
        return pole::bench::run(argc, argv);
    } catch (const std::exception& failure) {
        std::cerr << "benchmark failed: " << failure.what() << std::endl;
        return 1;
    }
}
