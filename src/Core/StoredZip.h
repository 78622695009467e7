#pragma once

// Reading and writing ZIP archives by hand. Every archive this program reads
// or writes is a plain ZIP of stored (uncompressed) entries with limits of
// its own: the configuration archive a checked set of small documents, the
// workbook a few generated XML parts. A general ZIP library would bring
// compression, ZIP64, extra fields and folders that none of them may hold,
// and each would have to be refused again; the few fields below are all that
// these formats use.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole {

// The ZIP CRC-32 (reflected 0xEDB88320, initial and final complement).
std::uint32_t zipCrc32(std::string_view bytes) noexcept;

// Unsigned little-endian field of 1 to 4 bytes; throws std::runtime_error
// with the truncated sentence when it does not lie wholly inside the bytes.
std::uint32_t readZipField(std::string_view bytes, std::uint64_t offset, unsigned width, const char* truncated);

// One file of an archive: its name and its bytes (held by the caller).
struct ZipEntry {
    std::string name;
    std::string_view content;
};

// What a reader accepts and the sentences it throws (std::runtime_error) for
// what it refuses.
struct StoredZipRules {
    std::uint64_t maxArchiveSize = 0;  // also the most all entries' bytes together may have
    std::uint32_t minEntries = 0;
    std::uint32_t maxEntries = 0;
    std::uint64_t maxNameLength = 0;
    std::uint64_t maxEntrySize = 0;
    std::function<bool(std::string_view name)> acceptsName;

    const char* badSize;           // no end record fits, or the archive is over its limit
    const char* notOurs;           // a split archive or one with a comment
    const char* badDirectory;      // entry count out of range or the directory not right before the end
    const char* truncated;         // a record or name runs past the bytes
    const char* unsupportedEntry;  // compression, flags, extra fields, comments or attributes
    const char* badEntrySize;      // compressed and stored sizes differ, or a size or name over its limit
    const char* badName;           // a name refused by acceptsName, or one seen before
    const char* mismatch;          // a local header unlike its central record, or out of order
    const char* overLimit;         // the entries run into the directory or exceed the archive limit
    const char* badChecksum;       // an entry's CRC-32 differs
    const char* trailing;          // bytes between the entries and the directory
};

// Reads a strict archive: stored entries only, local headers in directory
// order right after each other, no comments, extra fields or attributes,
// nothing before the first entry nor between the last one and the central
// directory. Returns the entries in directory order; their contents view the
// bytes.
std::vector<ZipEntry> readStoredZip(std::string_view bytes, const StoredZipRules& rules);

// The sentences a writer throws (std::runtime_error). The system's reason
// follows cannotWrite ("Cannot write Excel file. Reason: No space left on device.").
struct StoredZipWriteSentences {
    const char* tooLarge;     // the archive would need ZIP64; thrown before the file is created
    const char* cannotWrite;  // the file cannot be created or written (it may be left incomplete)
};

// Writes the entries, in order, as a ZIP file of stored entries without
// timestamps, extra fields or comments, replacing a file at the path.
void writeStoredZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
                    const StoredZipWriteSentences& sentences);

}  // namespace pole
