// Kills a process that keeps exporting, writing the report, staging uploads
// and clearing after them (export_kill_harness) with SIGKILL at random
// moments, many times over the same data folder and output folder, and
// after each kill checks: under each chosen output name stands nothing or a
// whole file (the last one reported, or a newer whole one), never part of
// one; beside it only the temporary files of unfinished exports; every upload
// backup under its name is whole; and the records are all there, or, when a
// clearing was under way, all there or all gone.
#include "Records/Backup.h"
#include "Records/DataFolderStart.h"
#include "Records/Database.h"

#include "KillHarness.h"
#include "support/RawConnection.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/ZipEntries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace pole {
namespace {

const std::string kGuid = R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})";

// What the harness reported, over all its runs.
struct Reported {
    std::set<std::string> records;  // saved and not cleared since
    std::set<std::string> outputs;  // names written whole at least once
    bool clearInFlight = false;
    bool staged = false;
    int operations = 0;
    std::string inFlight;  // the operation begun and not reported done

    void apply(const std::string& line) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        ++operations;
        if (word == "begin") {
            --operations;
            in >> inFlight;
            if (inFlight == "clearing") clearInFlight = true;
            return;
        }
        inFlight.clear();
        if (word == "saved") {
            std::string pole;
            in >> pole;
            records.insert(pole);
        } else if (word == "excel") {
            outputs.insert("poles.xlsx");
        } else if (word == "geopackage") {
            outputs.insert("poles.gpkg");
        } else if (word == "access") {
            outputs.insert("poles.accdb");
        } else if (word == "report") {
            outputs.insert("report.pdf");
        } else if (word == "staged") {
            staged = true;
        } else if (word == "cleared") {
            records.clear();
            clearInFlight = false;
        } else if (word == "clear-refused") {
            clearInFlight = false;
        } else {
            --operations;
        }
    }
};

// Why the file under an output's name is not a whole output; empty when it is.
std::string wholeOutputProblem(const fs::path& file) {
    const std::string bytes = test::readFile(file);
    const std::string name = file.filename().string();
    try {
        if (name == "poles.xlsx") {
            if (test::readZipEntries(bytes).size() != 6) return "not the six parts of a workbook";
        } else if (name == "poles.gpkg") {
            const test::RawConnection gpkg(file, test::RawConnection::Access::ReadOnly);
            if (gpkg.query("PRAGMA integrity_check") != "ok") return "integrity check failed";
            if (gpkg.query("PRAGMA application_id") != "1196444487") return "no GeoPackage";
            (void)gpkg.query("SELECT count(*) FROM \"Inspections\"");
        } else if (name == "poles.accdb") {
            if (bytes != "partial or new database") return "not the engine's finished file";
        } else if (name == "report.pdf") {
            // A whole file ends in its cross-reference table's trailer, which
            // names where the table begins.
            const std::size_t start = bytes.rfind("startxref\n");
            if (!bytes.starts_with("%PDF-1.4\n") || !bytes.ends_with("%%EOF\n") || start == std::string::npos) {
                return "no whole PDF";
            }
            const std::size_t table = std::stoull(bytes.substr(start + 10));
            if (bytes.compare(table, 5, "xref\n") != 0)
                return "the cross-reference table is not where the trailer says";
        }
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Returns the temporary files of the data folder; settles a clearing that
// was under way (it finished or it never happened).
std::vector<fs::path> checkAfterKill(const fs::path& data, const fs::path& out, Reported& reported) {
    static const std::regex kOutput("poles\\.(xlsx|gpkg|accdb)|report\\.pdf");
    static const std::regex kTemporary("poles-" + kGuid + "\\.(xlsx|gpkg(-journal)?|accdb)|VESK-image-" + kGuid +
                                       "\\.jpg|report\\.pdf\\." + kGuid + "\\.tmp");
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, kOutput)) {
            present.insert(name);
            const std::string problem = wholeOutputProblem(entry.path());
            EXPECT_EQ(problem, "") << name << " is no whole output";
        } else {
            EXPECT_TRUE(std::regex_match(name, kTemporary)) << "unexpected file beside the outputs: " << name;
        }
    }
    for (const std::string& name : reported.outputs) EXPECT_EQ(present.count(name), 1u) << name << " is gone";

    std::size_t backups = 0;
    if (fs::exists(data / "sync-backup")) {
        for (const auto& entry : fs::directory_iterator(data / "sync-backup")) {
            ++backups;
            try {
                const ConnectionGuard connection = openBackupFile(entry.path(), true);
                validateBackup(connection.get());
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the upload backup " << entry.path().filename() << " is not whole: " << error.what();
            }
        }
    }
    if (reported.staged) EXPECT_GE(backups, 1u) << "the upload backup is gone";
    // An upload's backup in the making (the staged file, or the copy the
    // backup makes of it before it takes the staged name): the next start
    // removes them.
    std::vector<fs::path> staging;
    if (fs::exists(data / "sync-staging")) {
        static const std::regex kStaged("SYNC-" + kGuid + "(-" + kGuid + ")?\\.veskbackup(-journal|-wal|-shm)?");
        for (const std::string& name : test::folderEntries(data / "sync-staging")) {
            EXPECT_TRUE(std::regex_match(name, kStaged)) << "unexpected file in sync-staging: " << name;
            staging.push_back(data / "sync-staging" / name);
        }
    }

    { Database opened(data / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false); }
    const test::RawConnection records(data / "inspections.sqlite3");
    EXPECT_EQ(records.query("PRAGMA integrity_check"), "ok");
    std::set<std::string> poles;
    std::istringstream in(records.query("SELECT pole_number FROM inspections WHERE pole_number<>''"));
    for (std::string pole; std::getline(in, pole);) poles.insert(pole);
    std::set<std::string> missing;
    for (const std::string& pole : reported.records) {
        if (poles.count(pole) == 0) missing.insert(pole);
    }
    // A clearing under way deletes every record in one transaction, or none.
    const bool allGone = reported.clearInFlight && missing.size() == reported.records.size();
    EXPECT_TRUE(missing.empty() || allGone)
        << missing.size() << " of " << reported.records.size() << " records are gone, the first " << *missing.begin();
    if (allGone) reported.records.clear();
    reported.clearInFlight = false;
    return staging;
}

TEST(KillDuringExports, NoPartialOutputUnderItsNameAndEveryRecordOrAClearingWhole) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const fs::path form = fs::path(test::harnessProgram("reports")) / "report-background-legacy.png";
    fs::create_directories(dir / "runtime");
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "runtime").c_str());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Reported reported;
    int kills = 0;
    std::map<std::string, int> killedDuring;
    std::vector<fs::path> leftBehind;
    // One kill within each kind of operation; how many does not depend on
    // how fast this machine is today.
    static const std::vector<std::pair<std::string, unsigned>> kinds{
        {"excel", 4}, {"geopackage", 25}, {"access", 10}, {"report", 600}, {"staging", 40}, {"clearing", 15}};
    const int rounds = static_cast<int>(kinds.size());
    while (kills < rounds && !::testing::Test::HasFailure()) {
        // Killed once the harness has begun one kind of operation, each kind
        // in turn: at a moment within about the time the operation takes
        // here, which on a busy machine is only sooner within it. The first
        // run is killed only after a whole export, so that there is one
        // to keep.
        const auto& [kind, longest] = kinds[static_cast<std::size_t>(kills) % kinds.size()];
        const std::string aim = "begin " + kind;
        const auto delay = std::chrono::milliseconds(random() % (longest + 1));
        bool exported = kills > 0;
        const auto lines = test::runAndKillAfter(
            {test::harnessProgram("export_kill_harness"), data.string(), out.string(), form.string(),
             std::to_string(100000 * (kills + 1)), std::to_string(random())},
            [&](const std::string& line) -> std::optional<std::chrono::milliseconds> {
                static const std::set<std::string> kExports{"excel", "geopackage", "access", "report"};
                exported = exported || kExports.count(line) == 1;
                if (exported && line == aim) return delay;
                return std::nullopt;
            },
            // Only a safety net: every kind of operation comes within a few
            // dozen of them.
            std::chrono::minutes(3));
        ++kills;
        for (const std::string& line : lines) reported.apply(line);
        ++killedDuring[reported.inFlight.empty() ? "(between)" : reported.inFlight];
        SCOPED_TRACE("after kill " + std::to_string(kills) + ", last report: " + (lines.empty() ? "-" : lines.back()));
        // A start that got past its clean-up removed what the runs before it left.
        if (!lines.empty()) {
            for (const fs::path& file : leftBehind)
                EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " outlived a start";
            leftBehind.clear();
        }
        const std::vector<fs::path> left = checkAfterKill(data, out, reported);
        leftBehind.insert(leftBehind.end(), left.begin(), left.end());
    }
    std::printf("%d kills, %d operations reported, %zu outputs; killed during:", kills, reported.operations,
                reported.outputs.size());
    for (const auto& [operation, count] : killedDuring) std::printf(" %s %d", operation.c_str(), count);
    std::printf("\n");
    EXPECT_GE(reported.outputs.size(), 1u) << "no export was reported before a kill";
}

}  // namespace
}  // namespace pole
