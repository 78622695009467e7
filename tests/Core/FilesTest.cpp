#include "Core/CircumferenceReference.h"
#include "Core/FileHash.h"
#include "Core/FileWriter.h"
#include "Core/Files.h"
#include "Core/Guid.h"
#include "Core/ImageFileWriter.h"
#include "Core/MediaFiles.h"
#include "Core/ProtectedFiles.h"

#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <regex>
#include <stdexcept>

using namespace pole;
namespace fs = std::filesystem;

namespace {

TEST(Guid, IsBracedUpperCase) {
    const std::string guid = newGuidText();
    EXPECT_TRUE(std::regex_match(
        guid, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")))
        << guid;
    EXPECT_TRUE(isGuidText(guid));
    EXPECT_NE(guid, newGuidText());
    EXPECT_FALSE(isGuidText("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));
}

TEST(MakeTempSibling, SplitsStemAndExtension) {
    const std::string g = R"(\{[0-9A-F-]{36}\})";
    const struct {
        const char* target;
        std::string pattern;
    } cases[] = {
        {"/d/inspections.sqlite3", "/d/inspections-" + g + R"(\.sqlite3)"},
        {"/d/active.txt", "/d/active-" + g + R"(\.txt)"},
        {"/d/VESK.cfg", "/d/VESK-" + g + R"(\.cfg)"},
        {"/d/archive.tar.gz", "/d/archive.tar-" + g + R"(\.gz)"},
        {"/d/README", "/d/README-" + g},
        {"/d/.profile", R"(/d/\.profile-)" + g},
    };
    for (const auto& c : cases) {
        const std::string result = makeTempSibling(c.target).string();
        EXPECT_TRUE(std::regex_match(result, std::regex(c.pattern))) << result;
    }
}

TEST(StaleTemporaries, OnlyWhatWritesToTheTargetLeftBehindGoes) {
    test::TempDir dir;
    const fs::path target = dir / "ZUNO VESK Records.gpkg";
    const fs::path report = dir / "report.pdf";
    const std::string guid = newGuidText();
    const fs::path outside = dir / "elsewhere" / "keep.gpkg";
    test::writeFile(outside, "someone's file");
    const fs::path left = makeTempSibling(target);
    const std::string leftName = left.filename().string();
    const std::string leftReport = makeTempOutputName(report).filename().string();
    for (const std::string& name : {leftName, leftName + "-journal", leftName + "-wal", leftReport}) {
        test::writeFile(dir / name, "left by a write cut off half-way");
    }
    const std::vector<std::string> kept = {
        "ZUNO VESK Records.gpkg",
        "ZUNO VESK Records-{not-a-guid}.gpkg",
        "ZUNO VESK Records-" + guid + ".gpkg.bak",
        "ZUNO VESK Records-" + guid + ".xlsx",
        "Other-" + guid + ".gpkg",
        "ZUNO VESK Records " + guid + ".gpkg",
        "report.pdf." + guid + ".tmp.old",
    };
    for (const std::string& name : kept) test::writeFile(dir / name, "the user's");
    // A folder and a link of a temporary's name are never the program's.
    const std::string other = "ZUNO VESK Records-" + newGuidText() + ".gpkg";
    const std::string linked = "ZUNO VESK Records-" + newGuidText() + ".gpkg";
    fs::create_directories(dir / other);
    fs::create_symlink(outside, dir / linked);

    removeStaleTemporaries(target);
    removeStaleTemporaries(report);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"elsewhere", other, linked});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir.path())) entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(test::readFile(outside), "someone's file");
    removeStaleTemporaries(dir / "missing-folder" / "x.gpkg");  // nothing to do, nothing thrown
}

TEST(StaleTemporaries, PickersKnowTheProgramsTemporaryNames) {
    const std::string g = newGuidText();
    const struct {
        std::string name;
        bool temporary;
    } cases[] = {
        {"ZUNO VESK Records-" + g + ".veskbackup", true},
        {"ZUNO VESK Records-" + g + ".veskbackup-journal", true},
        {"records-" + g + ".gpkg-wal", true},
        {"Pole inspection report.pdf." + g + ".tmp", true},
        {"README-" + g, true},
        {"ZUNO VESK Records.veskbackup", false},
        {"records-" + g + ".veskbackup.old", false},
        {"records " + g + ".veskbackup", false},
        {"records-{3f2504e0-4f89-41d3-9a0c-0305e82c3301}.veskbackup", false},
        {g + ".veskbackup", false},
        {"report.pdf." + g + ".tmpx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isTemporaryOutputName(c.name), c.temporary) << c.name;
}

TEST(CreatePrivateDirectories, NewFoldersAreOwnerOnlyAndExistingOnesStay) {
    test::TempDir dir;
    fs::create_directories(dir / "old");
    fs::permissions(dir / "old", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    createPrivateDirectories(dir / "old" / "a" / "b");
    createPrivateDirectories(dir / "old" / "a" / "b");  // already there: nothing to do
    const auto mode = [](const fs::path& p) {
        struct stat info {};
        EXPECT_EQ(::stat(p.c_str(), &info), 0);
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir / "old"), 0750u);
    EXPECT_EQ(mode(dir / "old" / "a"), 0700u);
    EXPECT_EQ(mode(dir / "old" / "a" / "b"), 0700u);

    test::writeFile(dir / "file", "x");
    EXPECT_THROW(createPrivateDirectories(dir / "file" / "sub"), fs::filesystem_error);
}

TEST(ReadFileBounded, ReadsUpToTheLimitAndNamesMissingFiles) {
    test::TempDir dir;
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(readFileBounded(dir / "empty"), "");

    const fs::path exact = dir / "exact.bin";
    test::writeFile(exact, std::string(kConfigurationFileLimit, 'x'));
    EXPECT_EQ(readFileBounded(exact).size(), kConfigurationFileLimit);

    const fs::path over = dir / "over.bin";
    test::writeFile(over, std::string(kConfigurationFileLimit + 1, 'x'));
    EXPECT_THAT([&] { readFileBounded(over); }, test::ThrowsWithText("Configuration file is too large."));

    EXPECT_THAT([&] { readFileBounded(dir / "sub" / "settings.xml"); },
                test::ThrowsWithText("Cannot read settings.xml"));
}

// A FIFO (or a link to one) where a file belongs, planted in the data folder or
// chosen in a picker: every reader refuses it at once with its own sentence
// instead of waiting for a writer that never comes.
TEST(FileReaders, AFifoIsRefusedWithoutWaiting) {
    test::TempDir dir;
    const fs::path fifo = dir / "pipe";
    test::makeFifo(fifo);
    fs::create_symlink(fifo, dir / "link-to-pipe");
    const struct {
        const char* reader;
        std::function<void(const fs::path&)> read;
        const char* message;
    } cases[] = {
        {"readFileBounded", [](const fs::path& p) { readFileBounded(p); }, "Cannot read configuration."},
        {"readImageFile", [](const fs::path& p) { readImageFile(p); },
         "A referenced image/drawing file is missing or unreadable."},
        {"sha256FileHex", [](const fs::path& p) { sha256FileHex(p); }, "Cannot read synchronization file."},
        {"loadCircumferenceReference", [](const fs::path& p) { loadCircumferenceReference(p); },
         "Cannot open circumference reference CSV."},
    };
    for (const auto& c : cases) {
        for (const fs::path& path : {fifo, dir / "link-to-pipe"}) {
            SCOPED_TRACE(std::string(c.reader) + " " + path.filename().string());
            test::Watchdog watchdog(test::feedFifos({fifo}));
            EXPECT_EQ(test::messageOf([&] { c.read(path); }), c.message);
            EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
        }
    }
}

TEST(WriteConfigurationFile, RefusesOversizeWithoutCreatingTheFile) {
    test::TempDir dir;
    const fs::path target = dir / "big.bin";
    EXPECT_THAT([&] { writeConfigurationFile(target, std::string(kConfigurationFileLimit + 1, 'x')); },
                test::ThrowsWithText("Configuration file is too large."));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_THAT([&] { writeConfigurationFile(dir / "missing" / "x", "a"); },
                test::ThrowsWithText("Cannot write configuration."));
}

TEST(WriteFileAtomically, ReplacesAndLeavesNoSibling) {
    test::TempDir dir;
    const fs::path target = dir / "active.txt";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second");
    EXPECT_EQ(test::readFile(target), "second");
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++count;
    EXPECT_EQ(count, 1);
}

TEST(WriteFileAtomically, FailureKeepsTheOldFileAndRemovesTheSibling) {
    test::TempDir dir;
    const fs::path target = dir / "target";
    fs::create_directory(target);  // a folder cannot be replaced by a file
    EXPECT_THAT(
        [&] { writeFileAtomically(target, "x"); },
        test::ThrowsWithText("Cannot save output. Close any viewer using the file and check folder permissions."));
    EXPECT_TRUE(fs::is_directory(target));
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++count;
    EXPECT_EQ(count, 1);
}

TEST(WriteFileAtomically, FlushesTheNewFileThenTheFolder) {
    test::TempDir dir;
    const fs::path target = dir / "active.txt";
    test::writeFile(target, "old");
    test::FailingWriter disk;
    writeFileAtomically(target, "config-1");
    const auto flushes = disk.flushes();
    ASSERT_EQ(flushes.size(), 2u) << "the new file, then the folder that names it";
    EXPECT_EQ(flushes[0].kind, FlushTarget::File);
    EXPECT_EQ(flushes[0].target.parent_path(), dir.path()) << "a sibling of the target";
    EXPECT_NE(flushes[0].target, target) << "flushed before it took the target's name";
    EXPECT_EQ(flushes[1], (test::FailingWriter::Flush{FlushTarget::Folder, dir.path()}));
    EXPECT_EQ(disk.written(), 8u);
}

TEST(WriteFileAtomically, AFullOrFailingDiskKeepsTheOldFileWholeAndLeavesNoSibling) {
    const std::string next(4000, 'n');
    for (const int error : {ENOSPC, EIO}) {
        for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, next.size() / 2, next.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "errno " << error << ", " << capacity << " bytes");
            test::TempDir dir;
            const fs::path target = dir / "active.txt";
            test::writeFile(target, "old");
            {
                test::FailingWriter disk(capacity, error);
                EXPECT_THAT([&] { writeFileAtomically(target, next); },
                            test::ThrowsWithText("Cannot write configuration."));
                EXPECT_EQ(disk.refused(), 1u);
                EXPECT_TRUE(disk.flushes().empty()) << "nothing incomplete is flushed";
            }
            EXPECT_EQ(test::readFile(target), "old");
            EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"active.txt"});
        }
    }
}

TEST(WriteFileAtomically, AFailedFlushIsReportedAndLeavesNoSibling) {
    // The sibling's flush: it never takes the name. The folder's, after the
    // move: the new file holds the name.
    for (const std::size_t flush : {0u, 1u}) {
        SCOPED_TRACE(flush);
        test::TempDir dir;
        const fs::path target = dir / "active.txt";
        test::writeFile(target, "old");
        {
            test::FailingWriter disk;
            disk.failFlushesAfter(flush);
            EXPECT_THAT([&] { writeFileAtomically(target, "new"); }, test::ThrowsWithText("Cannot flush output file."));
        }
        EXPECT_EQ(test::readFile(target), flush == 0 ? "old" : "new");
        EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"active.txt"});
    }
}

TEST(CreatePrivateDirectories, FlushesTheNameOfEveryFolderItMakes) {
    test::TempDir dir;
    fs::create_directories(dir / "a");
    test::FailingWriter disk;
    createPrivateDirectories(dir / "a" / "b" / "c");
    EXPECT_EQ(disk.flushed(FlushTarget::Folder), (std::vector<fs::path>{dir / "a", dir / "a" / "b"}));
    createPrivateDirectories(dir / "a" / "b" / "c");
    EXPECT_EQ(disk.flushes().size(), 2u) << "folders that stand already are left as they are";
}

TEST(WriteImageFile, IsFlushedWhole) {
    test::TempDir dir;
    test::FailingWriter disk;
    writeImageFile(dir / "asset-1.bin", std::vector<std::uint8_t>(70'000, 7));
    EXPECT_EQ(disk.written(), 70'000u);
    EXPECT_EQ(disk.flushes(), (std::vector<test::FailingWriter::Flush>{{FlushTarget::File, dir / "asset-1.bin"}}));
}

TEST(RemoveWithSidecars, RemovesTheFileAndItsSideFilesQuietly) {
    test::TempDir dir;
    const fs::path db = dir / "x.sqlite3";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) test::writeFile(db.string() + suffix, "x");
    removeWithSidecars(db);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    removeWithSidecars(db);
    removeWithSidecars({});
}

TEST(IsSameFile, ComparesIdentityThenNormalisedPaths) {
    test::TempDir dir;
    test::writeFile(dir / "a.txt", "x");
    test::writeFile(dir / "Other.txt", "x");
    test::writeFile(dir / "other.txt", "x");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "a.txt", dir / "link.txt");
    fs::create_hard_link(dir / "a.txt", dir / "hard.txt");
    fs::create_directory_symlink(dir / "sub", dir / "alias");
    // Names are case-sensitive here: only the file system's identity of a file
    // or the exact bytes of a name still to be created make two paths one.
    const struct {
        fs::path a;
        fs::path b;
        bool same;
    } cases[] = {
        {dir / "a.txt", dir / "link.txt", true},
        {dir / "a.txt", dir / "hard.txt", true},
        {dir / "a.txt", dir / "sub" / ".." / "a.txt", true},
        {dir / "a.txt", dir / "sub" / ".." / "A.TXT", false},
        {dir / "Other.txt", dir / "other.txt", false},
        {dir / "none.txt", dir / "sub" / ".." / "none.txt", true},
        {dir / "none.txt", dir / "sub" / ".." / "NONE.txt", false},
        {dir / "a.txt", dir / "sub" / "a.txt", false},
        {dir / "sub" / "new.bin", dir / "alias" / "new.bin", true},
        {dir / "sub" / "new.bin", dir / "alias" / "New.bin", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(isSameFile(c.b, c.a), c.same) << c.b << " " << c.a;
    }
}

TEST(ProtectedFiles, TheLiveDatabaseItsSideFilesAndSettingsAreRefusedByAnyName) {
    test::TempDir data;
    const fs::path database = data / "inspections.sqlite3";
    const fs::path settings = data / "settings.xml";
    for (const fs::path& file : {database, fs::path(database.string() + "-wal"),
                                 fs::path(database.string() + "-journal"), settings, data / "other.xlsx"}) {
        test::writeFile(file, "x");
    }
    fs::create_directory(data / "sub");
    fs::create_symlink(database, data / "live.veskbackup");
    fs::create_hard_link(settings, data / "settings-copy.xlsx");
    fs::create_directory_symlink(data.path(), data / "sub" / "link");
    fs::create_symlink(fs::path(database.string() + "-journal"), data / "log.pdf");

    const struct {
        fs::path chosen;
        bool refused;
    } cases[] = {
        {database, true},
        {data / "sub" / ".." / "inspections.sqlite3", true},
        {data / "sub" / "link" / "inspections.sqlite3", true},
        {data / "live.veskbackup", true},
        {fs::path(database.string() + "-wal"), true},
        // Not there yet: the name alone decides.
        {fs::path(database.string() + "-shm"), true},
        {fs::path(database.string() + "-journal"), true},
        {data / "log.pdf", true},  // a link to the journal
        {settings, true},
        {data / "settings-copy.xlsx", true},
        {data / "INSPECTIONS.sqlite3", false},
        {data / "inspections.sqlite3-journal.xlsx", false},
        {data / "other.xlsx", false},
        {data / "sub" / "settings.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        EXPECT_EQ(isProtectedFile(c.chosen, database, settings), c.refused);
    }
    // Without a database or a settings path, nothing of theirs is protected.
    EXPECT_FALSE(isProtectedFile(database, {}, settings));
    EXPECT_FALSE(isProtectedFile(settings, database, {}));
}

}  // namespace
