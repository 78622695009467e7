#pragma once

#include "Configuration/ConfigurationFiles.h"

#include <filesystem>
#include <string>

namespace pole {

// What a commit needs to know of the running program.
struct ConfigurationPaths {
    std::filesystem::path assetsDirectory;
    std::filesystem::path dataDirectory;
    std::filesystem::path settingsFile;  // the settings.xml now in use
};

// A new GUID text for a set or staging folder name. Throws "Cannot create
// configuration transaction.".
std::string newTransactionName();

// Creates parent/stage-{GUID} (0700), and parent itself when missing.
std::filesystem::path createStagingDirectory(const std::filesystem::path& parent);

// Writes every file of the map into the folder (0600 each), in map order.
// A name that may not stand in a set (manifest.xml included) stops it with
// "Unexpected configuration file.".
void writeStagedFiles(const std::filesystem::path& folder, const FileMap& files);

// The documents in use now, as a set: the loose documents of the assets and
// data folders, or those of the active set.
FileMap snapshotConfigurationFiles(const ConfigurationPaths& paths);

// Stages, validates and activates a new configuration set. On the first
// installation the documents in use are kept as a set of their own, which
// previous.txt then names. A failure leaves the active set and the pointer
// files as they were.
void commitConfigurationSet(const ConfigurationPaths& paths, FileMap files, bool applyDeviceSettings);

}  // namespace pole
