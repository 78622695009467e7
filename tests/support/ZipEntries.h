#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole::test {

// One entry of a ZIP archive as its central directory lists it, with the
// stored bytes its local header points at.
struct ZipEntryRecord {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::string content;
};

// The entries of an archive of stored entries in central directory order.
// Throws std::runtime_error when the structure does not hold together.
std::vector<ZipEntryRecord> readZipEntries(const std::string& bytes);

}  // namespace pole::test
