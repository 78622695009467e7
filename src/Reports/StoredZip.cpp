#include "Reports/StoredZip.h"

#include "Configuration/ConfigurationArchive.h"
#include "Core/Files.h"

#include <fcntl.h>

#include <cstdint>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint16_t kVersion = 20;

[[noreturn]] void tooLarge() { throw std::runtime_error("Excel export exceeds the supported file size."); }

void put16(std::string& out, std::uint64_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

// Where every local header and the central directory lie; all of it must be
// addressable with the 32-bit fields of a plain ZIP.
struct Layout {
    std::vector<std::uint64_t> offsets;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
};

Layout planArchive(const std::vector<ZipEntry>& entries) {
    if (entries.size() > 0xFFFF) tooLarge();
    Layout layout;
    std::uint64_t position = 0;
    for (const ZipEntry& entry : entries) {
        if (entry.name.size() > 0xFFFF || entry.content.size() > kMaxOffset || position > kMaxOffset) tooLarge();
        layout.offsets.push_back(position);
        position += kLocalHeaderSize + entry.name.size() + entry.content.size();
        layout.directorySize += kCentralHeaderSize + entry.name.size();
    }
    layout.directoryOffset = position;
    if (layout.directoryOffset > kMaxOffset || layout.directorySize > kMaxOffset) tooLarge();
    return layout;
}

// The fields a local header and a central directory record share, from the
// version needed up to the extra field length.
void putCommonFields(std::string& out, const ZipEntry& entry, std::uint32_t crc) {
    put16(out, kVersion);
    put16(out, 0);  // flags
    put16(out, 0);  // method: stored
    put16(out, 0);  // time
    put16(out, 0);  // date
    put32(out, crc);
    put32(out, entry.content.size());
    put32(out, entry.content.size());
    put16(out, entry.name.size());
    put16(out, 0);  // extra field length
}

[[noreturn]] void cannotWrite() { throw std::runtime_error("Cannot write Excel file."); }

}  // namespace

void writeStoredZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    const Layout layout = planArchive(entries);
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) cannotWrite();
    const auto write = [&](std::string_view bytes) {
        if (!writeAll(file.get(), path, bytes.data(), bytes.size())) cannotWrite();
    };

    std::vector<std::uint32_t> crcs;
    for (const ZipEntry& entry : entries) {
        const std::uint32_t crc = zipCrc32(entry.content);
        crcs.push_back(crc);
        std::string header;
        put32(header, 0x04034B50);
        putCommonFields(header, entry, crc);
        header += entry.name;
        write(header);
        write(entry.content);
    }

    std::string directory;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        put32(directory, 0x02014B50);
        put16(directory, kVersion);  // made by
        putCommonFields(directory, entries[i], crcs[i]);
        put16(directory, 0);  // comment length
        put16(directory, 0);  // disk number
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, layout.offsets[i]);
        directory += entries[i].name;
    }
    put32(directory, 0x06054B50);
    put16(directory, 0);  // this disk
    put16(directory, 0);  // disk of the central directory
    put16(directory, entries.size());
    put16(directory, entries.size());
    put32(directory, layout.directorySize);
    put32(directory, layout.directoryOffset);
    put16(directory, 0);  // comment length
    write(directory);
    if (!file.close()) cannotWrite();
}

}  // namespace pole
