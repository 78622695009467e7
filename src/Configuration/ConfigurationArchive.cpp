#include "Configuration/ConfigurationArchive.h"

#include "Configuration/ConfigXml.h"
#include "Configuration/ConfigurationSet.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/PrivateFolders.h"
#include "Core/Files.h"
#include "Core/Hash.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace pole {

ConfigurationArchive readConfigurationArchive(const fs::path& archive) {
    FileMap files = readConfigurationZip(readFileBounded(archive));
    const auto manifestEntry = files.find("manifest.xml");
    if (manifestEntry == files.end()) throw std::runtime_error("Configuration manifest is missing.");
    const std::string manifest = std::move(manifestEntry->second);
    files.erase(manifestEntry);

    // A private folder (mkdtemp, 0700) that no other user can have prepared,
    // removed with everything in it whatever happens next.
    const fs::path staging = createPrivateTemporaryFolder("stage-");
    const FolderRemover removeStaging(staging);

    writeConfigurationFile(staging / "manifest.xml", manifest);
    const ConfigXmlDocument document = readConfigXml(staging / "manifest.xml");
    const auto version = document.root.attributes.find("version");
    if (document.root.name != "VeskConfiguration" || version == document.root.attributes.end() ||
        version->second != "1" || document.children.size() != files.size()) {
        throw std::runtime_error("Unsupported configuration manifest.");
    }
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ConfigXmlNode& child : document.children) {
        const auto name = child.attributes.find("name");
        const auto sha256 = child.attributes.find("sha256");
        if (child.name != "File" || child.attributes.size() != 2 || name == child.attributes.end() ||
            sha256 == child.attributes.end()) {
            throw std::runtime_error("Configuration manifest verification failed.");
        }
        listed.emplace_back(name->second, sha256->second);
    }
    std::map<std::string, std::string> digests;
    for (const auto& [name, bytes] : files) digests.emplace(name, sha256Hex(bytes));
    verifyManifest(version->second, listed, digests);

    // Every document must load here as it will once installed.
    writeStagedFiles(staging, files);
    validateConfigurationDirectory(staging);

    ConfigurationArchive result;
    result.includesSync = files.count("sync.ini") != 0;
    result.files = std::move(files);
    return result;
}

}  // namespace pole
