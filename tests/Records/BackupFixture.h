#pragma once

#include "Records/Database.h"

#include "SqliteTestSupport.h"
#include "support/ProgressReports.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pole::test {

// A data folder with its live records database and media folder.
struct DataFolder {
    explicit DataFolder(const std::filesystem::path& root);

    std::filesystem::path root;
    std::filesystem::path file;   // root/inspections.sqlite3
    std::filesystem::path media;  // root/media
    std::unique_ptr<Database> db;

    std::string query(const std::string& sql) const { return RawConnection(file).query(sql); }
    void run(const std::string& sql) const { RawConnection(file).run(sql); }
    // The absolute path of a file in the media folder, as a record stores it.
    std::string mediaPath(const std::string& relative) const { return (media / relative).string(); }
};

// Four records written straight into the table, with their media files:
//  1  photo1 shared.jpg, photo2 rec1/p2.png, stored photo slot 1, drawing file
//     rec1/drawing-a.bmp whose bytes are also stored in the record
//  2  Completed, photo1 shared.jpg, drawing file rec2/drawing-a.bmp only
//  3  stored drawing bytes and an empty drawing path
//  4  no media; GPS fix, custom slots, EDM, lists
// plus an employee, a week with hours and an invoice design.
void addSampleRecords(const DataFolder& folder);

// The bytes of the sample media files by path relative to the media folder,
// and the stored drawing bytes of record 3.
const std::map<std::string, std::string>& sampleMedia();
inline constexpr const char* kRecord3Drawing = "BM-three";

// The sentences a backup or a restore gives when the disk fills up or fails:
// the copy's own, SQLite's, or the media writer's.
// One of the sentences of a write that found the disk full (or failing),
// followed by the system's reason for the errno.
inline auto DiskFullSentence(int error = ENOSPC) {
    using ::testing::StartsWith;
    return ::testing::AllOf(
        ::testing::AnyOf(StartsWith("Database copy could not finish; existing records were retained."),
                         StartsWith("database or disk is full"), StartsWith("disk I/O error"),
                         StartsWith("Cannot write restored image/drawing.")),
        ::testing::EndsWith(std::string(" Reason: ") + std::strerror(error) + "."));
}

// SQL literal X'..' of bytes.
std::string blobLiteral(const std::string& bytes);
std::string sha256Of(const std::string& bytes);

// ".dump" of a copy of the database in which the media path columns are
// cleared and, where given, drawing_data is set (id -> bytes): the records
// apart from where their media files lie.
std::string dumpWithoutMediaPaths(const std::filesystem::path& database,
                                  const std::map<int, std::string>& drawingData = {});

// Each record's media as "id column sha256" lines: the SHA-256 of the file
// each path column names, "none" for no path, "missing" for no file.
std::string mediaDigests(const std::filesystem::path& database);

}  // namespace pole::test
