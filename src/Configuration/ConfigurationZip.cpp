#include "Configuration/ConfigurationArchive.h"

#include "Core/Files.h"

#include <array>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralRecordSize = 46;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kMaxNameLength = 64;
constexpr std::uint32_t kMinEntries = 10;
constexpr std::uint32_t kMaxEntries = 13;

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

}  // namespace

std::uint32_t zipCrc32(std::string_view bytes) noexcept {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t readArchiveField(std::string_view bytes, std::uint64_t offset, unsigned width) {
    if (width < 1 || width > 4) throw std::invalid_argument("archive field width");
    if (offset > bytes.size() || bytes.size() - offset < width) fail("Truncated VESK.cfg archive.");
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

FileMap readConfigurationZip(std::string_view bytes) {
    const std::uint64_t size = bytes.size();
    if (size < kEndRecordSize || size > kConfigurationFileLimit) fail("Invalid VESK.cfg size.");

    const std::uint64_t end = size - kEndRecordSize;
    if (readArchiveField(bytes, end, 4) != kEndSignature || readArchiveField(bytes, end + 4, 2) != 0 ||
        readArchiveField(bytes, end + 6, 2) != 0 || readArchiveField(bytes, end + 20, 2) != 0) {
        fail("Select a VESK-generated configuration archive.");
    }

    const std::uint32_t total = readArchiveField(bytes, end + 10, 2);
    const std::uint64_t directorySize = readArchiveField(bytes, end + 12, 4);
    const std::uint64_t directoryOffset = readArchiveField(bytes, end + 16, 4);
    if (total < kMinEntries || total > kMaxEntries || readArchiveField(bytes, end + 8, 2) != total ||
        directoryOffset + directorySize != end) {
        fail("Invalid configuration directory.");
    }

    FileMap files;
    std::uint64_t record = directoryOffset;
    std::uint64_t expectedLocal = 0;  // where the next entry's local header must stand
    std::uint64_t contentTotal = 0;
    for (std::uint32_t index = 0; index < total; ++index) {
        if (record > size || size - record < kCentralRecordSize) fail("Truncated VESK.cfg archive.");
        const auto central = [&](std::uint64_t at, unsigned width) {
            return readArchiveField(bytes, record + at, width);
        };
        if (central(0, 4) != kCentralSignature || central(8, 2) != 0 || central(10, 2) != 0 || central(30, 2) != 0 ||
            central(32, 2) != 0 || central(34, 2) != 0 || central(36, 2) != 0 || central(38, 4) != 0) {
            fail("Unsupported ZIP entry.");
        }

        const std::uint32_t crc = central(16, 4);
        const std::uint64_t compressedSize = central(20, 4);
        const std::uint64_t entrySize = central(24, 4);
        const std::uint64_t nameLength = central(28, 2);
        if (entrySize > kConfigurationEntryLimit) fail("Invalid configuration entry size.");
        if (compressedSize != entrySize || nameLength > kMaxNameLength ||
            record + kCentralRecordSize + nameLength > end) {
            fail("Invalid configuration entry size.");
        }

        const std::string_view name = bytes.substr(record + kCentralRecordSize, nameLength);
        if (!isConfigurationFileName(name) || files.count(std::string(name)) != 0) {
            fail("Unexpected or duplicate configuration filename.");
        }

        const std::uint64_t local = central(42, 4);
        if (local != expectedLocal) fail("ZIP directory does not match file entries.");
        const auto localField = [&](std::uint64_t at, unsigned width) {
            return readArchiveField(bytes, local + at, width);
        };
        if (localField(0, 4) != kLocalSignature || localField(6, 2) != 0 || localField(8, 2) != 0 ||
            localField(14, 4) != crc || localField(18, 4) != entrySize || localField(22, 4) != entrySize ||
            localField(26, 2) != nameLength || localField(28, 2) != 0) {
            fail("ZIP directory does not match file entries.");
        }
        const std::uint64_t localName = local + kLocalHeaderSize;
        if (localName > size || size - localName < nameLength) fail("Truncated VESK.cfg archive.");
        if (bytes.substr(localName, nameLength) != name) fail("ZIP directory does not match file entries.");

        const std::uint64_t dataStart = localName + nameLength;
        const std::uint64_t dataEnd = dataStart + entrySize;
        contentTotal += entrySize;
        if (dataEnd > directoryOffset || contentTotal > kConfigurationFileLimit) {
            fail("Configuration exceeds size limit.");
        }
        const std::string_view data = bytes.substr(dataStart, entrySize);
        if (zipCrc32(data) != crc) fail("Configuration checksum failed.");

        files.emplace(std::string(name), std::string(data));
        expectedLocal = dataEnd;
        record += kCentralRecordSize + nameLength;
    }

    if (record != end || expectedLocal != directoryOffset) fail("Unexpected archive data.");
    return files;
}

}  // namespace pole
