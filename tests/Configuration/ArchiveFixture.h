#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole::test {

// Runs the fixture generator (fixtures/make_archive.py) on a folder of
// documents and returns the archive's path. Extra arguments bend one rule.
std::filesystem::path makeArchive(const std::filesystem::path& output, const std::filesystem::path& folder,
                                  const std::vector<std::string>& options = {});

struct ArchiveJob {
    std::filesystem::path output;
    std::filesystem::path folder;
    std::vector<std::string> options;
};

// Builds several archives with one run of the generator.
void makeArchives(const std::vector<ArchiveJob>& jobs);

// Copies the valid document set of fixtures/set into a folder.
void copyValidSet(const std::filesystem::path& folder);

// Runs a command line; returns its exit status.
int runCommand(const std::string& command);

// Little-endian access to the bytes of a ZIP archive, for bending one field.
struct ZipBytes {
    std::string bytes;

    std::size_t endRecord() const { return bytes.size() - 22; }
    std::size_t directoryOffset() const { return get(endRecord() + 16, 4); }
    // Offset of the central record of the entry with this name.
    std::size_t centralRecord(std::string_view name) const;
    // Offset of the local header of the entry with this name.
    std::size_t localHeader(std::string_view name) const { return get(centralRecord(name) + 42, 4); }

    std::uint32_t get(std::size_t offset, unsigned width) const;
    void put(std::size_t offset, unsigned width, std::uint32_t value);
};

}  // namespace pole::test
