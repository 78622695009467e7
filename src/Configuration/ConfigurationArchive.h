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

// The ZIP checks: the strict stored-entries-only layout with CRC-32
// (readStoredZip) and the archive's limits. Returns every entry, manifest.xml
// included.
FileMap readConfigurationZip(std::string_view bytes);

// The manifest checks: version, one (name, sha256) pair per entry, digests
// equal to the computed lower-case ones, and every required document present.
void verifyManifest(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::map<std::string, std::string>& digests);

}  // namespace pole
