#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pole::bench {

// Every file under the data folder's media folder, sorted.
std::vector<std::string> mediaFiles(const std::filesystem::path& root);

// What a backup costs done with the plain tools, writing the same bytes as
// the program's backup and checking them: `sqlite3 DB ".backup OUT"`, the
// media files appended one after another into one file beside it and flushed,
// and `sqlite3 OUT "PRAGMA integrity_check"`. `then`, when given, runs on the
// two files (the database copy, the media) once they are checked; both are
// removed again.
void plainBackup(
    const std::filesystem::path& database, const std::vector<std::string>& mediaFiles, const std::filesystem::path& out,
    const std::function<void(const std::filesystem::path& copy, const std::filesystem::path& media)>& then = {});

}  // namespace pole::bench
