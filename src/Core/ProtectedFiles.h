#pragma once

#include <filesystem>

namespace pole {

// The program's own files that no output it writes (report, export, backup,
// timesheet) may be saved over: the live records database with its
// write-ahead log, shared-memory index and rollback journal, and settings.xml.
// True when the chosen path is one of them by any path (a link included, or
// by its name where it does not exist yet). An empty database or settings
// path protects nothing of its own.
bool isProtectedFile(const std::filesystem::path& chosen, const std::filesystem::path& database,
                     const std::filesystem::path& settingsFile);

}  // namespace pole
