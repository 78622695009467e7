#pragma once

#include <filesystem>

namespace pole {

// Refuses an archive above the 24 MiB limit with "VESK.cfg exceeds the 24 MB
// limit."; a size that cannot be read is a std::filesystem::filesystem_error
// ("file_size").
void checkConfigurationArchiveSize(const std::filesystem::path& archive);

// Copies the chosen archive to a new private file VESK-{GUID}.cfg in the data
// folder (created when missing) and returns its path; everything after the
// choice reads this copy, so the user's file may change or vanish meanwhile.
// The copy is readable by its user only and never replaces a file. A failure
// leaves no copy behind: a std::filesystem::filesystem_error ("copy_file",
// naming both paths), or the size sentence when the file grew past the limit.
std::filesystem::path copyConfigurationArchive(const std::filesystem::path& archive,
                                               const std::filesystem::path& dataDirectory);

}  // namespace pole
