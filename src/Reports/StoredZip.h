#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// One file of a ZIP archive: its name and its bytes (held by the caller).
struct ZipEntry {
    std::string name;
    std::string_view content;
};

// Writes the entries, in order, as a ZIP file of stored (uncompressed)
// entries without timestamps, extra fields or comments. An archive that would
// need ZIP64 throws "Excel export exceeds the supported file size." before the
// file is created; a file that cannot be created or written throws "Cannot
// write Excel file." (and may then be left incomplete at the path).
void writeStoredZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace pole
