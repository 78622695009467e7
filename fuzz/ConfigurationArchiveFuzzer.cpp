// A whole VESK.cfg archive through readConfigurationArchive: the manifest,
// the staging and the validation of every document in it. The input is a set
// of files, each introduced by a line "@@ NAME"; they are packed into a
// well-formed stored ZIP with correct checksums (the ZIP layer itself has its
// own target), and a manifest with their true digests is added unless the
// input brings its own manifest.xml. The archive is accepted or refused with a
// std::runtime_error; the staging folder is gone afterwards in either case.
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationFiles.h"
#include "Core/Hash.h"
#include "Core/StoredZip.h"
#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries splitEntries(const std::string& text) {
    Entries entries;
    if (!text.starts_with("@@ ")) return entries;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nameEnd = text.find('\n', at);
        if (nameEnd == std::string::npos) break;
        const std::size_t contentStart = nameEnd + 1;
        // The line feed that ends the name line may also begin the next marker.
        const std::size_t next = text.find("\n@@ ", nameEnd);
        const std::size_t contentEnd = next == std::string::npos ? text.size() : next;
        entries.emplace_back(text.substr(at + 3, nameEnd - at - 3),
                             contentEnd > contentStart ? text.substr(contentStart, contentEnd - contentStart) : "");
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return entries;
}

void put(std::string& out, std::uint32_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string packZip(const Entries& entries) {
    std::string zip;
    std::string directory;
    for (const auto& [name, content] : entries) {
        const std::uint32_t crc = pole::zipCrc32(content);
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const auto size = static_cast<std::uint32_t>(content.size());
        const auto nameLength = static_cast<std::uint32_t>(name.size());
        put(zip, 0x04034B50, 4);
        put(zip, 10, 2);  // version needed
        put(zip, 0, 2);   // flags
        put(zip, 0, 2);   // stored
        put(zip, 0x6000, 2);
        put(zip, 0x58A1, 2);
        put(zip, crc, 4);
        put(zip, size, 4);
        put(zip, size, 4);
        put(zip, nameLength, 2);
        put(zip, 0, 2);
        zip += name;
        zip += content;

        put(directory, 0x02014B50, 4);
        put(directory, 20, 2);
        put(directory, 10, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0x6000, 2);
        put(directory, 0x58A1, 2);
        put(directory, crc, 4);
        put(directory, size, 4);
        put(directory, size, 4);
        put(directory, nameLength, 2);
        put(directory, 0, 2);  // extra
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        put(directory, offset, 4);
        directory += name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put(zip, 0x06054B50, 4);
    put(zip, 0, 2);
    put(zip, 0, 2);
    put(zip, static_cast<std::uint32_t>(entries.size()), 2);
    put(zip, static_cast<std::uint32_t>(entries.size()), 2);
    put(zip, static_cast<std::uint32_t>(directory.size()), 4);
    put(zip, directoryOffset, 4);
    put(zip, 0, 2);
    return zip;
}

std::string manifestFor(const Entries& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskConfiguration version=\"1\">\n";
    for (const auto& [name, content] : entries) {
        xml += "  <File name=\"" + name + "\" sha256=\"" + pole::sha256Hex(content) + "\"/>\n";
    }
    return xml + "</VeskConfiguration>\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The staging folders go to the scratch folder in memory.
    const auto scratch = pole::fuzz::scratchPath("staging");
    std::filesystem::create_directory(scratch);
    setenv("TMPDIR", scratch.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    Entries entries = splitEntries(fuzz::inputText(data, size));
    if (entries.size() > 20) return 0;
    bool hasManifest = false;
    for (const auto& entry : entries) hasManifest = hasManifest || entry.first == "manifest.xml";
    if (!hasManifest) entries.emplace_back("manifest.xml", manifestFor(entries));
    const std::string zip = packZip(entries);
    const auto path = fuzz::writeInput(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size(), "VESK.cfg");
    try {
        const ConfigurationArchive archive = readConfigurationArchive(path);
        FUZZ_CHECK(archive.files.count("manifest.xml") == 0);
        for (const std::string_view required : kConfigurationFiles)
            FUZZ_CHECK(archive.files.count(std::string(required)) == 1);
        FUZZ_CHECK(archive.includesSync == (archive.files.count("sync.ini") == 1));
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    const char* staging = std::getenv("TMPDIR");
    FUZZ_CHECK(std::filesystem::is_empty(staging));
    return 0;
}
