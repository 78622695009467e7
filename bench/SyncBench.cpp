#include "SyncBench.h"

#include "Process.h"

#include "Records/Database.h"
#include "Sync/SyncBackup.h"

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace pole::bench {

void measureSyncStaging(const Options& options, const Runs& runs, const GeneratedFolder& folder) {
    const std::string name = "sync staging";
    if (!selected(options, name)) return;
    const fs::path out = options.work / "sync";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path theirs = out / "sqlite3-backup.sqlite3";
    Database database(folder.database, "Jordan Ellery", "", false);
    measureTimed(
        options, name, runs.heavy,
        [&] {
            sync::StagedSyncBackup staged;
            const double seconds = secondsOf([&] { staged = sync::prepareSyncBackup(database, folder.root); });
            if (staged.uploadDigest.size() != 64) throw std::runtime_error("The staging gave no upload digest");
            fs::remove(staged.path);
            return seconds;
        },
        "sqlite3 DB \".backup OUT\", sha256sum OUT",
        [&] {
            const double seconds = secondsOf([&] {
                runProgram({"sqlite3", folder.database.string(), ".backup '" + theirs.string() + "'"});
                runProgram({"sha256sum", theirs.string()});
            });
            fs::remove(theirs);
            return seconds;
        },
        1.3);
    fs::remove_all(folder.root / "sync-backup");
    fs::remove_all(folder.root / "sync-staging");
    fs::remove_all(out);
}

}  // namespace pole::bench
