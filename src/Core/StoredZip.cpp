#include "Core/StoredZip.h"

#include "Core/Files.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <set>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralRecordSize = 46;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;
constexpr std::uint16_t kVersion = 20;

[[noreturn]] void fail(const char* sentence) { throw std::runtime_error(sentence); }

std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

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

Layout planArchive(const std::vector<ZipEntry>& entries, const char* tooLarge) {
    if (entries.size() > 0xFFFF) fail(tooLarge);
    Layout layout;
    std::uint64_t position = 0;
    for (const ZipEntry& entry : entries) {
        if (entry.name.size() > 0xFFFF || entry.content.size() > kMaxOffset || position > kMaxOffset) fail(tooLarge);
        layout.offsets.push_back(position);
        position += kLocalHeaderSize + entry.name.size() + entry.content.size();
        layout.directorySize += kCentralRecordSize + entry.name.size();
    }
    layout.directoryOffset = position;
    if (layout.directoryOffset > kMaxOffset || layout.directorySize > kMaxOffset) fail(tooLarge);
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

}  // namespace

std::uint32_t zipCrc32(std::string_view bytes) noexcept {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t readZipField(std::string_view bytes, std::uint64_t offset, unsigned width, const char* truncated) {
    if (width < 1 || width > 4) throw std::invalid_argument("archive field width");
    if (offset > bytes.size() || bytes.size() - offset < width) fail(truncated);
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

std::vector<ZipEntry> readStoredZip(std::string_view bytes, const StoredZipRules& rules) {
    const auto field = [&](std::uint64_t offset, unsigned width) {
        return readZipField(bytes, offset, width, rules.truncated);
    };
    const std::uint64_t size = bytes.size();
    if (size < kEndRecordSize || size > rules.maxArchiveSize) fail(rules.badSize);

    const std::uint64_t end = size - kEndRecordSize;
    if (field(end, 4) != kEndSignature || field(end + 4, 2) != 0 || field(end + 6, 2) != 0 || field(end + 20, 2) != 0) {
        fail(rules.notOurs);
    }

    const std::uint32_t total = field(end + 10, 2);
    const std::uint64_t directorySize = field(end + 12, 4);
    const std::uint64_t directoryOffset = field(end + 16, 4);
    if (total < rules.minEntries || total > rules.maxEntries || field(end + 8, 2) != total ||
        directoryOffset + directorySize != end) {
        fail(rules.badDirectory);
    }

    std::vector<ZipEntry> entries;
    std::set<std::string_view> names;
    std::uint64_t record = directoryOffset;
    std::uint64_t expectedLocal = 0;  // where the next entry's local header must stand
    std::uint64_t contentTotal = 0;
    for (std::uint32_t index = 0; index < total; ++index) {
        if (record > size || size - record < kCentralRecordSize) fail(rules.truncated);
        const auto central = [&](std::uint64_t at, unsigned width) { return field(record + at, width); };
        if (central(0, 4) != kCentralSignature || central(8, 2) != 0 || central(10, 2) != 0 || central(30, 2) != 0 ||
            central(32, 2) != 0 || central(34, 2) != 0 || central(36, 2) != 0 || central(38, 4) != 0) {
            fail(rules.unsupportedEntry);
        }

        const std::uint32_t crc = central(16, 4);
        const std::uint64_t compressedSize = central(20, 4);
        const std::uint64_t entrySize = central(24, 4);
        const std::uint64_t nameLength = central(28, 2);
        if (entrySize > rules.maxEntrySize || compressedSize != entrySize || nameLength > rules.maxNameLength ||
            record + kCentralRecordSize + nameLength > end) {
            fail(rules.badEntrySize);
        }

        const std::string_view name = bytes.substr(record + kCentralRecordSize, nameLength);
        if (!rules.acceptsName(name) || !names.insert(name).second) fail(rules.badName);

        const std::uint64_t local = central(42, 4);
        if (local != expectedLocal) fail(rules.mismatch);
        const auto localField = [&](std::uint64_t at, unsigned width) { return field(local + at, width); };
        if (localField(0, 4) != kLocalSignature || localField(6, 2) != 0 || localField(8, 2) != 0 ||
            localField(14, 4) != crc || localField(18, 4) != entrySize || localField(22, 4) != entrySize ||
            localField(26, 2) != nameLength || localField(28, 2) != 0) {
            fail(rules.mismatch);
        }
        const std::uint64_t localName = local + kLocalHeaderSize;
        if (localName > size || size - localName < nameLength) fail(rules.truncated);
        if (bytes.substr(localName, nameLength) != name) fail(rules.mismatch);

        const std::uint64_t dataStart = localName + nameLength;
        const std::uint64_t dataEnd = dataStart + entrySize;
        contentTotal += entrySize;
        if (dataEnd > directoryOffset || contentTotal > rules.maxArchiveSize) fail(rules.overLimit);
        const std::string_view data = bytes.substr(dataStart, entrySize);
        if (zipCrc32(data) != crc) fail(rules.badChecksum);

        entries.push_back({std::string(name), data});
        expectedLocal = dataEnd;
        record += kCentralRecordSize + nameLength;
    }

    if (record != end || expectedLocal != directoryOffset) fail(rules.trailing);
    return entries;
}

void writeStoredZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
                    const StoredZipWriteSentences& sentences) {
    const Layout layout = planArchive(entries, sentences.tooLarge);
    // Every failure says the system's reason: a full disk, a folder the user
    // may not write.
    const auto cannotWrite = [&] { throw std::runtime_error(withReason(sentences.cannotWrite, errno)); };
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
        put32(header, kLocalSignature);
        putCommonFields(header, entry, crc);
        header += entry.name;
        write(header);
        write(entry.content);
    }

    std::string directory;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        put32(directory, kCentralSignature);
        put16(directory, kVersion);  // made by
        putCommonFields(directory, entries[i], crcs[i]);
        put16(directory, 0);  // comment length
        put16(directory, 0);  // disk number
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, layout.offsets[i]);
        directory += entries[i].name;
    }
    put32(directory, kEndSignature);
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
