#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pole::test {

// What the program told the user it had done, over all its runs on one data
// folder (the lines of runWorkload), and what it had begun and may or may
// not have done when it stopped.
struct Reported {
    std::map<std::string, std::string> photos;  // pole number -> photograph bytes
    std::set<std::string> drawings;             // pole numbers with a saved drawing
    std::string inspector = "Inspector start";
    std::set<std::string> inspectorsInFlight;  // settings saves begun since the last one reported
    std::string activeSet;                     // "" until a commit was reported
    bool commitInFlight = false;
    std::set<std::string> inLastBackup;  // the records a reported backup holds at least
    bool backedUp = false;
    int operations = 0;

    void apply(const std::string& line);
};

// Everything a start after the stop relies on, as sentences of what is
// wrong (none when all is well): the database opens and passes its integrity
// check, every reported save is there with its photographs and drawing,
// settings.xml and the configuration pointers are whole (the reported or an
// in-flight version), the backup at its name is whole and holds what the
// last reported backup held. Opens the database as the program does, which
// recovers its journal or log.
std::vector<std::string> dataFolderProblems(const std::filesystem::path& data, const Reported& reported);

// The temporary files of interrupted work in the data folder (by the
// program's own temporary names); anything that is neither such a file nor
// data is a problem added to `problems`.
std::vector<std::string> temporaryFiles(const std::filesystem::path& data, std::vector<std::string>& problems);

// The "restored-{GUID}" folders of the media folder that no record's media
// path names, relative to the data folder: what a restore killed before or
// after replacing the records leaves behind.
std::vector<std::string> unnamedRestoreFolders(const std::filesystem::path& data);

}  // namespace pole::test
