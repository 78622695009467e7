#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pole {

// The start-up's work on the data folder, before anything in it is opened:
// creates the folder when missing (0700), holds it for the rest of the
// process (DataFolderLock), removes the temporary files of interrupted work
// when no other instance holds the folder, and tightens the modes of the
// program's own files and folders. A second claim of the same folder by the
// same process changes nothing. Never throws: what cannot be done is left.
void claimDataFolder(const std::filesystem::path& data) noexcept;

// Removes what interrupted work of the program leaves in a data folder, by
// the program's own temporary names only: copies of the database
// ("inspections-{GUID}.sqlite3" and its journal, log and shared-memory
// files) left by a restore or a snapshot, backups in the making
// ("<name>-{GUID}.veskbackup" and side files, in the data folder and the
// folders directly inside it), "settings.xml.tmp" (also in the configuration
// sets), the seed copy "sync-{GUID}.ini", the archive copy "VESK-{GUID}.cfg",
// the sign-in and weather cache in the making ("sync-auth-{GUID}.dat",
// "weather-observation-{GUID}.cache"),
// configuration staging folders "stage-{GUID}" and pointer files
// "active-{GUID}.txt" and "previous-{GUID}.txt", and drawings in the making
// ("drawing-a-{GUID}.bmp", "drawing-b-{GUID}.bmp") in a record's media
// folder. Links are removed, never followed. Only for the sole holder of the
// folder: another instance's work in progress has the same names. Returns the
// entries removed, relative to the data folder.
std::vector<std::string> removeStaleTemporaryFiles(const std::filesystem::path& data) noexcept;

// Removes the "restored-{GUID}" folders of the media folder that no record
// names (referenced() tells, by folder name): a restore killed before the
// records were replaced leaves its folder of files behind, and one killed
// after leaves the folder of the records it replaced. Only while this process
// holds the data folder (claimDataFolder) and no other process does at that
// moment, since another instance's restore in progress looks the same; a
// folder is kept when referenced() throws. Returns the entries removed,
// relative to the data folder. Never throws.
std::vector<std::string> removeUnreferencedRestoreFolders(
    const std::filesystem::path& data, const std::function<bool(const std::string&)>& referenced) noexcept;

// Takes every group and other permission from the data folder, its "media",
// "configuration" and "logs" folders, the database and its side files,
// settings.xml, sync.ini and sync-auth.dat (0700 for folders and 0600 for files as the
// program creates them); owner permissions stay. An entry that is a link is
// left alone.
void tightenDataFolder(const std::filesystem::path& data) noexcept;

}  // namespace pole
