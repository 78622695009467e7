#include "Configuration/ConfigurationArchive.h"

#include "Core/Files.h"
#include "Core/StoredZip.h"

namespace pole {

FileMap readConfigurationZip(std::string_view bytes) {
    // The ten to thirteen documents of a set and its manifest, each by its
    // own name, no folders.
    static const StoredZipRules kArchive{
        .maxArchiveSize = kConfigurationFileLimit,
        .minEntries = 10,
        .maxEntries = 13,
        .maxNameLength = 64,
        .maxEntrySize = kConfigurationEntryLimit,
        .acceptsName = isConfigurationFileName,
        .badSize = "Invalid VESK.cfg size.",
        .notOurs = "Select a VESK-generated configuration archive.",
        .badDirectory = "Invalid configuration directory.",
        .truncated = "Truncated VESK.cfg archive.",
        .unsupportedEntry = "Unsupported ZIP entry.",
        .badEntrySize = "Invalid configuration entry size.",
        .badName = "Unexpected or duplicate configuration filename.",
        .mismatch = "ZIP directory does not match file entries.",
        .overLimit = "Configuration exceeds size limit.",
        .badChecksum = "Configuration checksum failed.",
        .trailing = "Unexpected archive data.",
    };
    FileMap files;
    for (const ZipEntry& entry : readStoredZip(bytes, kArchive)) files.emplace(entry.name, entry.content);
    return files;
}

}  // namespace pole
