#pragma once

#include "Configuration/ConfigurationFiles.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole {

// The checked contents of a VESK.cfg archive.
struct ConfigurationArchive {
    FileMap files;              // every entry except manifest.xml
    bool includesSync = false;  // sync.ini is among the files
};

// Reads, checks and trial-validates an archive (in a private temporary
// folder that is removed again in every case). Nothing else is written.
ConfigurationArchive readConfigurationArchive(const std::filesystem::path& archive);

// The ZIP checks: the strict stored-entries-only layout with CRC-32. Returns
// every entry, manifest.xml included.
FileMap readConfigurationZip(std::string_view bytes);

// Unsigned little-endian field of 1 to 4 bytes; throws "Truncated VESK.cfg
// archive." when it does not lie wholly inside the bytes.
std::uint32_t readArchiveField(std::string_view bytes, std::uint64_t offset, unsigned width);

// The manifest checks: version, one (name, sha256) pair per entry, digests
// equal to the computed lower-case ones, and every required document present.
void verifyManifest(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::map<std::string, std::string>& digests);

// The ZIP CRC-32 (reflected 0xEDB88320, initial and final complement).
std::uint32_t zipCrc32(std::string_view bytes) noexcept;

}  // namespace pole
