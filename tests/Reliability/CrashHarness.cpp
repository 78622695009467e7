// A process that keeps saving until it is killed (the day of Workload.h) and
// writes one line to stdout, unbuffered, after each operation, so that a line
// the test has read names an operation that had returned. It starts as the
// program does, claiming the data folder (which removes what interrupted work
// left, and the folders of interrupted restores once the records are open),
// and reports "start".
//
//   records_crash_harness DATA ASSETS CONFIG_SET FIRST_NUMBER SEED
#include "Platform/AppFolders.h"
#include "Records/DataFolderStart.h"
#include "Records/Database.h"

#include "KillHarness.h"
#include "Workload.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

using namespace pole;

namespace {

void report(const std::string& line) { test::reportLine(line); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DATA ASSETS CONFIG_SET FIRST_NUMBER SEED\n", argv[0]);
        return 2;
    }
    try {
        const test::WorkFolders folders{argv[1], argv[2], argv[3]};
        prepareDataFolders(folders.assets, folders.data);
        claimDataFolder(folders.data);
        std::filesystem::create_directories(folders.data / "media");
        std::filesystem::create_directories(folders.data / "backups");
        {
            // The program's start opens the records and then removes the
            // folders of interrupted restores that no record names.
            Database database(folders.data / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);
            removeUnreferencedRestoreFolders(folders.data,
                                             [&](const std::string& folder) { return database.namesMediaIn(folder); });
        }
        report("start");
        test::runWorkload(folders, std::stol(argv[4]), static_cast<unsigned>(std::stoul(argv[5])), 100000, report);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "harness failed: %s\n", error.what());
        return 1;
    }
}
