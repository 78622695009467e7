#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace pole::test {

// The folders of a device at work.
struct WorkFolders {
    std::filesystem::path data;
    std::filesystem::path assets;
    std::filesystem::path configurationSet;  // the documents each commit installs
};

// A day of saves on one data folder, in an order drawn from the seed:
// records (each with a stored photograph and a photograph file in the media
// folder), settings, drawings of the newest record, backups, restores of the
// backup just made and configuration commits. After each operation returns,
// `report` gets one line saying what is now the user's (see Reported):
//   save <pole number>        settings-begin <inspector>   settings <inspector>
//   drawing <pole number>     backup                       restore
//   config-begin              config <active set>
// Record numbers begin at firstNumber. Runs `operations` operations, or
// until one throws, which passes on. The caller has made the data folder
// the program's (prepareDataFolders), with its folders "media" and
// "backups", and started as the program starts.
void runWorkload(const WorkFolders& folders, long firstNumber, unsigned seed, int operations,
                 const std::function<void(const std::string&)>& report);

}  // namespace pole::test
