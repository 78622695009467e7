#include "SyncBench.h"

#include "PlainBackup.h"
#include "Process.h"
#include "ScratchFolder.h"

#include "Records/Database.h"
#include "Sync/SyncBackup.h"

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace pole::bench {

void measureSyncStaging(const Options& options, const Runs& runs, const GeneratedFolder& folder) {
    const std::string name = "sync staging";
    if (!selected(options, name)) return;
    const ScratchFolder out(options.work / "sync");
    const fs::path theirs = out / "sqlite3-backup.sqlite3";
    const std::vector<std::string> media = mediaFiles(folder.root);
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
        // The staged file holds the records and their media's bytes, so the
        // peer writes, checks and hashes the same bytes.
        "plain backup of the same bytes, checked, then sha256sum of its files",
        [&] {
            return secondsOf([&] {
                plainBackup(folder.database, media, theirs, [](const fs::path& copy, const fs::path& bytes) {
                    runProgram({"sha256sum", copy.string(), bytes.string()});
                });
            });
        },
        1.3);
    fs::remove_all(folder.root / "sync-backup");
    fs::remove_all(folder.root / "sync-staging");
}

}  // namespace pole::bench
