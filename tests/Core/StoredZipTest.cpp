/*
 * Checks the archive writer byte by byte against a hand-built expectation, then the reader against
 * the writer's own output. The reader's limits are set to fit one sample archive exactly and
 * tightened one at a time. The remaining tests cover the checksum, bounded field reads, replacing
 * a file, system errors, and sizes that 32-bit fields cannot hold.
 */
#include "Core/StoredZip.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <cstdint>

using namespace pole;
namespace fs = std::filesystem;

namespace {

// "Too large." is expected back unchanged, while "Cannot write." is expected with the system's
// reason appended.
const StoredZipWriteSentences kSentences{.tooLarge = "Too large.", .cannotWrite = "Cannot write."};

// Writes the lowest byte first, as zip fields are stored: le(20, 2) gives the bytes 14 00 in hex.
std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

TEST(StoredZip, BytesOfTheArchive) {
    test::TempDir dir;
    // 0xCBF43926 is the published CRC-32 check value of "123456789".
    writeStoredZip(dir / "a.zip", {{"a.txt", "123456789"}, {"b/c", ""}}, kSentences);

    // The fixed part of a local header takes 30 bytes. With 5 for the name and 9 for the content
    // this record is 44 bytes long, which is where the second one begins.
    const std::string local1 = le(0x04034B50, 4) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) +
                               le(0xCBF43926, 4) + le(9, 4) + le(9, 4) + le(5, 2) + le(0, 2) + "a.txt" + "123456789";
    const std::string local2 = le(0x04034B50, 4) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                               le(0, 4) + le(0, 4) + le(3, 2) + le(0, 2) + "b/c";
    // The size is written twice because stored content is as long packed as unpacked. The offset
    // is that of the entry's local header, counted from the start of the archive.
    const auto central = [](std::uint32_t crc, std::uint32_t size, const std::string& name, std::uint32_t offset) {
        return le(0x02014B50, 4) + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(crc, 4) +
               le(size, 4) + le(size, 4) + le(name.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
               le(offset, 4) + name;
    };
    const std::string directory = central(0xCBF43926, 9, "a.txt", 0) + central(0, 0, "b/c", 44);
    // The entry count appears twice, followed by the directory's length and its start. Here the
    // directory starts at 44 + 33 = 77.
    const std::string end = le(0x06054B50, 4) + le(0, 2) + le(0, 2) + le(2, 2) + le(2, 2) + le(directory.size(), 4) +
                            le(local1.size() + local2.size(), 4) + le(0, 2);
    // Guards the literal offset 44 used for the second directory record above.
    EXPECT_EQ(local1.size(), 44u);
    EXPECT_EQ(test::readFile(dir / "a.zip"), local1 + local2 + directory + end);
}

TEST(StoredZip, CrcMatchesTheZipCheckValue) {
    EXPECT_EQ(zipCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(zipCrc32(""), 0u);
}

TEST(StoredZip, ReadZipFieldStaysInsideTheBytes) {
    const std::string bytes("\x01\x02\x03\x04", 4);
    EXPECT_EQ(readZipField(bytes, 0, 4, "Truncated."), 0x04030201u);
    EXPECT_EQ(readZipField(bytes, 3, 1, "Truncated."), 4u);
    EXPECT_THAT([&] { readZipField(bytes, 3, 2, "Truncated."); }, test::ThrowsWithText("Truncated."));
    // The offset is 2^64 - 2, so adding 4 wraps round to 2. A bounds check that simply added the
    // two would let this read through.
    EXPECT_THAT([&] { readZipField(bytes, ~0ull - 1, 4, "Truncated."); }, test::ThrowsWithText("Truncated."));
}

// What the writer writes the reader reads back, in order, and the reader
// keeps to the limits it is given.
TEST(StoredZip, ReaderReadsWhatTheWriterWrote) {
    test::TempDir dir;
    // The third content holds a zero byte, so its length is given explicitly; otherwise it would
    // end after "3".
    writeStoredZip(dir / "a.zip", {{"one", "1"}, {"two", ""}, {"three", std::string_view("3\0\xFF", 3)}}, kSentences);
    const std::string bytes = test::readFile(dir / "a.zip");
    // Each limit equals what the archive really has: its size, 3 entries, the 5 letters of "three"
    // and 3 bytes of content. Reading must succeed exactly at the limits, and the distinct
    // sentences show which rule refused.
    StoredZipRules rules{.maxArchiveSize = bytes.size(),
                         .minEntries = 3,
                         .maxEntries = 3,
                         .maxNameLength = 5,
                         .maxEntrySize = 3,
                         .acceptsName = [](std::string_view name) { return name != "four"; },
                         .badSize = "size",
                         .notOurs = "not ours",
                         .badDirectory = "directory",
                         .truncated = "truncated",
                         .unsupportedEntry = "unsupported",
                         .badEntrySize = "entry size",
                         .badName = "name",
                         .mismatch = "mismatch",
                         .overLimit = "over limit",
                         .badChecksum = "checksum",
                         .trailing = "trailing"};
    const std::vector<ZipEntry> entries = readStoredZip(bytes, rules);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "one");
    EXPECT_EQ(entries[0].content, "1");
    EXPECT_EQ(entries[1].name, "two");
    EXPECT_EQ(entries[1].content, "");
    EXPECT_EQ(entries[2].name, "three");
    EXPECT_EQ(entries[2].content, std::string_view("3\0\xFF", 3));

    const struct {
        const char* what;
        void (*tighten)(StoredZipRules&);
        const char* sentence;
    } limits[] = {
        {"archive size", [](StoredZipRules& r) { --r.maxArchiveSize; }, "size"},
        {"fewest entries", [](StoredZipRules& r) { r.minEntries = 4; }, "directory"},
        {"most entries", [](StoredZipRules& r) { r.maxEntries = 2; }, "directory"},
        {"name length", [](StoredZipRules& r) { r.maxNameLength = 4; }, "entry size"},
        {"entry size", [](StoredZipRules& r) { r.maxEntrySize = 2; }, "entry size"},
        {"names", [](StoredZipRules& r) { r.acceptsName = [](std::string_view name) { return name != "two"; }; },
         "name"},
    };
    for (const auto& c : limits) {
        // Works on a copy, so that each case tightens one rule and leaves the others as they were.
        StoredZipRules tight = rules;
        c.tighten(tight);
        EXPECT_EQ(test::messageOf([&] { readStoredZip(bytes, tight); }), c.sentence) << c.what;
    }
}

TEST(StoredZip, ReplacesAnExistingFile) {
    test::TempDir dir;
    test::writeFile(dir / "a.zip", std::string(500, 'x'));
    writeStoredZip(dir / "a.zip", {{"n", "v"}}, kSentences);
    // Local header, name, content, directory record, name and end record add up to 101 bytes. The
    // old file had 500, so any leftover tail would show in the size.
    EXPECT_EQ(test::readFile(dir / "a.zip").size(), 30u + 1 + 1 + 46 + 1 + 22);
}

// Two failures with different causes: the parent folder is missing, and the target path is itself
// a folder.
TEST(StoredZip, CannotCreateTheFileAndSaysTheSystemsReason) {
    test::TempDir dir;
    EXPECT_EQ(test::messageOf([&] {
                  writeStoredZip(dir / "missing" / "a.zip", {{"n", "v"}}, kSentences);
              }),
              "Cannot write. Reason: No such file or directory.");
    EXPECT_EQ(test::messageOf([&] {
                  writeStoredZip(dir.path(), {{"n", "v"}}, kSentences);
              }),
              "Cannot write. Reason: Is a directory.");
}

// Address space that is never touched: contents whose size alone matters.
class Reservation {
public:
    // MAP_NORESERVE and read-only pages let a span of over 4 GiB be mapped without committing
    // memory for it. If mapping fails the constructor throws, so the destructor never runs on a
    // failed address.
    explicit Reservation(std::size_t size) : size_(size) {
        data_ = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (data_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    }
    ~Reservation() { ::munmap(data_, size_); }
    // The view borrows the mapping: it must not outlive this object, and the size asked for must
    // stay within the one reserved.
    std::string_view view(std::size_t size) const { return {static_cast<const char*>(data_), size}; }

private:
    std::size_t size_;
    void* data_;
};

// A one-letter name makes the local header 31 bytes long, so content of 4 GiB - 31 brings the next
// record to exactly 2^32, one more than a 32-bit offset can hold. The reservation is declared
// before the cases because their entries only view it.
TEST(StoredZip, RefusesWhatNeedsZip64BeforeWriting) {
    constexpr std::uint64_t k4G = 0x1'0000'0000ULL;
    const Reservation space(k4G + 16);
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
    } cases[] = {
        // An entry of 4 GiB does not fit its size fields.
        {"entry size", {{"a", space.view(k4G)}}},
        // The second local header would begin past 0xFFFFFFFF.
        {"entry offset", {{"a", space.view(k4G - 31)}, {"b", "x"}}},
        // The last entry ends exactly at 4 GiB, where the central directory would begin.
        {"directory offset", {{"a", space.view(k4G - 31)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        EXPECT_EQ(test::messageOf([&] { writeStoredZip(dir / "big.zip", c.entries, kSentences); }), "Too large.");
        // Not even a partial file may remain, so the sizes have to be judged before anything is
        // created.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

}  // namespace
