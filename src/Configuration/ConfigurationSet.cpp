#include "Configuration/ConfigurationSet.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/ConfigurationLock.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/PrivateFolders.h"
#include "Configuration/SyncIni.h"
#include "Core/Files.h"
#include "Core/Guid.h"

#include <initializer_list>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

// True when something stands at the path (links followed); an error other
// than its absence is the file-system error of the named step.
bool existsOrThrow(const fs::path& path, const char* step) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error(step, path, ec);
    return fs::exists(status);
}

// Removes the named sets (empty names skipped) unless active.txt or
// previous.txt names them; a pointer that cannot be read keeps them all, as
// it may name one.
void removeUnnamedSets(const fs::path& configuration, std::initializer_list<std::string> names) noexcept {
    std::string active;
    std::string previous;
    try {
        if (existsOrThrow(configuration / "active.txt", "exists"))
            active = readFileBounded(configuration / "active.txt");
        if (existsOrThrow(configuration / "previous.txt", "exists")) {
            previous = readFileBounded(configuration / "previous.txt");
        }
    } catch (...) {
        return;
    }
    for (const std::string& name : names) {
        if (name.empty() || name == active || name == previous) continue;
        std::error_code ignored;
        fs::remove_all(configuration / name, ignored);
    }
}

}  // namespace

std::string newTransactionName() {
    try {
        return newGuidText();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create configuration transaction.");
    }
}

fs::path createStagingDirectory(const fs::path& parent) {
    const fs::path folder = parent / ("stage-" + newTransactionName());
    createPrivateDirectories(parent);
    createPrivateFolder(folder);
    return folder;
}

void writeStagedFiles(const fs::path& folder, const FileMap& files) {
    for (const auto& [name, bytes] : files) {
        if (!isConfigurationFileName(name) || name == "manifest.xml") {
            throw std::runtime_error("Unexpected configuration file.");
        }
        writeConfigurationFile(folder / name, bytes);
    }
    flushFolder(folder);
}

FileMap snapshotConfigurationFiles(const ConfigurationPaths& paths) {
    const ConfigurationLock lock;
    FileMap files;
    const fs::path layout = resolveConfigurationFile(paths.assetsDirectory / "extension-fields.tsv");
    if (existsOrThrow(layout, "exists")) files["extension-fields.tsv"] = readFileBounded(layout);

    for (const std::string_view name : kConfigurationFiles) {
        const fs::path source = name == "settings.xml" ? settingsPath(paths.settingsFile)
                                                       : resolveConfigurationFile(paths.assetsDirectory / name);
        files[std::string(name)] = readFileBounded(source);
    }

    const fs::path branding = resolveConfigurationFile(paths.assetsDirectory / "CompanyBranding.xml");
    const CompanyInfo company = readCompanyBranding(branding);
    if (!company.logo.empty()) files[company.logo] = readFileBounded(branding.parent_path() / company.logo);

    if (isSyncDisabled()) files["sync-disabled.txt"] = "1\n";
    const fs::path sync = resolveConfigurationFile(paths.dataDirectory / "sync.ini");
    if (existsOrThrow(sync, "exists")) files["sync.ini"] = readFileBounded(sync);
    return files;
}

void commitConfigurationSet(const ConfigurationPaths& paths, FileMap files, bool applyDeviceSettings) {
    const ConfigurationLock lock;
    const fs::path configuration = paths.dataDirectory / "configuration";
    const fs::path staging = createStagingDirectory(configuration);
    // Removes the staging folder on every road; once renamed, nothing stands there.
    const FolderRemover removeStaging(staging);

    if (!applyDeviceSettings) files["settings.xml"] = readFileBounded(settingsPath(paths.settingsFile));
    if (files.count("sync.ini") == 0) {
        // A configuration without a sync endpoint keeps the device's own.
        const fs::path sync = resolveConfigurationFile(paths.dataDirectory / "sync.ini");
        if (existsOrThrow(sync, "exists")) files["sync.ini"] = readFileBounded(sync);
    }
    writeStagedFiles(staging, files);
    validateConfigurationDirectory(staging);

    if (applyDeviceSettings) {
        const DeviceSettings current = loadSettings(settingsPath(paths.settingsFile));
        const fs::path staged = staging / "settings.xml";
        saveSettings(loadSettings(staged, &current), staged);
        fs::permissions(staged, fs::perms::owner_read | fs::perms::owner_write);
    }

    const fs::path active = configuration / "active.txt";
    std::string previousPointer;
    std::string snapshotName;
    if (existsOrThrow(active, "exists")) {
        previousPointer = readFileBounded(active);
    } else {
        // First installation: the documents in use become a set of their own,
        // so that there is always one to go back to.
        const FileMap snapshot = snapshotConfigurationFiles(paths);
        const fs::path snapshotFolder = configuration / ("config-" + newTransactionName());
        createPrivateFolder(snapshotFolder);
        snapshotName = snapshotFolder.filename().string();
        try {
            writeStagedFiles(snapshotFolder, snapshot);
        } catch (...) {
            removeUnnamedSets(configuration, {snapshotName});
            throw;
        }
        previousPointer = snapshotName;
    }

    const std::string name = "config-" + newTransactionName();
    std::error_code ec;
    fs::rename(staging, configuration / name, ec);
    if (ec) {
        removeUnnamedSets(configuration, {snapshotName});
        throw fs::filesystem_error("rename", staging, configuration / name, ec);
    }
    try {
        // Replacing previous.txt flushes the folder, and with it the new set's
        // name, before active.txt may name the set.
        writeFileAtomically(configuration / "previous.txt", previousPointer);
        // The one replacing move that makes the new set active.
        writeFileAtomically(configuration / "active.txt", name);
    } catch (...) {
        // A full or failing disk: the sets made here that no pointer names
        // would stay for good.
        removeUnnamedSets(configuration, {snapshotName, name});
        throw;
    }
}

}  // namespace pole
