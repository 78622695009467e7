#pragma once

#include "Core/Inspection.h"
#include "Core/Progress.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pole {
class AccessEngine;
class Database;
}  // namespace pole

namespace pole::screens {

// The file operations of the file screen's tiles.
enum class FileOperation : std::int32_t {
    Backup = 0,
    Restore = 1,
    ExcelExport = 2,
    AccessExport = 3,
    GeoPackageExport = 4
};

// What one operation asks of its picker and its work, and how it reports.
struct FileOperationInfo {
    bool savePicker = true;       // a save picker; false: an open picker of an existing file
    const char* pickerTitle;      // "Save database backup", ...
    const char* filterName;       // "ZUNO VESK backup", ...
    const char* filterPattern;    // "*.veskbackup", ...
    const char* extension;        // "veskbackup", without the dot
    const char* definitionFile;   // the export definition in the assets folder; "" for none
    std::int32_t definitionMode;  // the definition reader's mode: 0 Excel, 1 Access and GeoPackage
    const char* successTitle;     // "Backup saved", ...
    const char* progressText;     // what the screen shows while the work runs
};

const FileOperationInfo& fileOperationInfo(FileOperation operation);

// The name a save picker suggests: "ZUNO VESK Records." and the extension.
std::string suggestedTransferFileName(FileOperation operation);

// The extension of the path's file name with its dot, or "" for none: from
// the last dot to the end, where a dot that begins the name does not count,
// and "." and ".." have none.
std::string fileNameExtension(const std::filesystem::path& path);

// Throws "Select a filename with the displayed file extension." unless the
// path's extension is the operation's, in any letter case.
void checkTransferFileExtension(const std::filesystem::path& path, FileOperation operation);

// The refusal of a protected file (isProtectedFile, Core/ProtectedFiles.h).
inline constexpr const char* kProtectedFileRefusal = "Choose a file other than the live database or settings.xml.";

// One operation's work, done on a pool thread: the operation and the chosen
// file. The exports read the records from the database there, a batch at a
// time, while nothing else may change them.
struct FileOperationJob {
    FileOperation operation = FileOperation::Backup;
    std::filesystem::path target;
    std::filesystem::path assets;
    std::filesystem::path dataFolder;
    // How far the operation has come, called on the thread that runs it.
    Progress progress;
};

// The backup, restore or export itself. Throws the sentence for the user; an
// export or backup that fails leaves the chosen file as it was.
void performFileOperation(FileOperationJob job, Database& database, AccessEngine& accessEngine);

}  // namespace pole::screens
