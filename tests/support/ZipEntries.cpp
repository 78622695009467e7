/*
 * Reads an in-memory archive from its back: the end record gives the entry count and directory
 * offset, each central record leads to a local header, and that header to the data. Numbers are
 * read through one bounds-checked helper.
 */
#include "support/ZipEntries.h"

#include <stdexcept>

namespace pole::test {

namespace {
// Little-endian, at most four bytes wide: 50 4B 01 02 gives 0x02014B50.
std::uint32_t field(const std::string& bytes, std::size_t at, int width) {
    if (at + width > bytes.size()) throw std::runtime_error("ZIP field out of range");
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}
}  // namespace

std::vector<ZipEntryRecord> readZipEntries(const std::string& bytes) {
    if (bytes.size() < 22) throw std::runtime_error("no ZIP end record");
    // An end record without a comment is 22 bytes, so an archive with a trailing comment is
    // rejected.
    const std::size_t end = bytes.size() - 22;
    if (field(bytes, end, 4) != 0x06054B50) throw std::runtime_error("no ZIP end record");
    const std::uint32_t count = field(bytes, end + 10, 2);
    std::size_t record = field(bytes, end + 16, 4);
    std::vector<ZipEntryRecord> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (field(bytes, record, 4) != 0x02014B50) throw std::runtime_error("bad central record");
        ZipEntryRecord entry;
        entry.method = static_cast<std::uint16_t>(field(bytes, record + 10, 2));
        entry.time = static_cast<std::uint16_t>(field(bytes, record + 12, 2));
        entry.date = static_cast<std::uint16_t>(field(bytes, record + 14, 2));
        // This is the compressed size; the method is not checked, so deflated data would come back
        // still compressed.
        const std::uint32_t size = field(bytes, record + 20, 4);
        const std::uint32_t nameLength = field(bytes, record + 28, 2);
        // Name, extra field and comment follow the 46 fixed bytes.
        const std::size_t next = record + 46 + nameLength + field(bytes, record + 30, 2) + field(bytes, record + 32, 2);
        entry.name = bytes.substr(record + 46, nameLength);
        const std::size_t local = field(bytes, record + 42, 4);
        if (field(bytes, local, 4) != 0x04034B50 || bytes.compare(local + 30, nameLength, entry.name) != 0) {
            throw std::runtime_error("local header does not match " + entry.name);
        }
        // The local extra field may differ in length from the central one, so its own length is
        // used.
        const std::size_t data = local + 30 + nameLength + field(bytes, local + 28, 2);
        if (data + size > bytes.size()) throw std::runtime_error("entry data out of range");
        entry.content = bytes.substr(data, size);
        entries.push_back(std::move(entry));
        record = next;
    }
    return entries;
}

}  // namespace pole::test
