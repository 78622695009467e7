#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pole::bench {

// What a backup costs done with the plain tools, writing the same bytes as
// the program's backup and checking them: `sqlite3 DB ".backup OUT"`, the
// media files appended one after another into one file beside it and flushed,
// and `sqlite3 OUT "PRAGMA integrity_check"`. Both files are removed again.
void plainBackup(const std::filesystem::path& database, const std::vector<std::string>& mediaFiles,
                 const std::filesystem::path& out);

}  // namespace pole::bench
