// A kill while the safety snapshot of an old records file is written: a file
// under a snapshot's name is always the whole unmigrated database (a half copy
// there once opened as an empty database), and the copy left half-written
// under its temporary name goes at the next start.
#include "Records/DataFolderStart.h"
#include "Records/Database.h"

#include "SqliteTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

namespace fs = std::filesystem;

namespace pole {
namespace {

const std::string kGuid = R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})";

// Opens the file in a child process and kills the child the moment a file
// under a snapshot's name appears in the folder; false when none appeared.
bool killAtFirstSnapshotName(const fs::path& file) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        ADD_FAILURE() << "inotify";
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Database db(file, "", "Eastern Standard Time", true);
        } catch (...) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    static const std::regex snapshot("inspections\\.pre-cleanup-" + kGuid + "\\.sqlite3");
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        pollfd poller{watch, POLLIN, 0};
        if (::poll(&poller, 1, 1000) <= 0) continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::regex_match(event->name, snapshot)) seen = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(watch);
    return seen;
}

TEST(InterruptedSnapshot, NoHalfCopyStandsUnderASnapshotNameAndTheNextStartRemovesIt) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    const fs::path file = data / "inspections.sqlite3";
    fs::create_directories(data);
    // Ballast, so that the copy takes long enough for the kill to land in it.
    test::buildFixture(file, "v05.sql",
                       "CREATE TABLE ballast(b BLOB);WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                       "WHERE i<48) INSERT INTO ballast SELECT randomblob(1048576) FROM n;");
    const std::string records = test::RawConnection(file).query("SELECT count(*) FROM inspections");

    ASSERT_TRUE(killAtFirstSnapshotName(file)) << "no snapshot was begun";
    static const std::regex snapshot("inspections\\.pre-cleanup-" + kGuid + "\\.sqlite3");
    static const std::regex temporary("inspections-" + kGuid + "\\.sqlite3(-journal|-wal|-shm)?");
    int snapshots = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, snapshot)) {
            ++snapshots;
            EXPECT_FALSE(fs::exists(entry.path().string() + "-journal")) << "a half copy: " << name;
            const test::RawConnection copy(entry.path());
            EXPECT_EQ(copy.query("PRAGMA integrity_check"), "ok") << name;
            EXPECT_EQ(copy.query("PRAGMA user_version"), "5") << name;
            EXPECT_EQ(copy.query("SELECT count(*) FROM inspections"), records) << name;
        } else if (!std::regex_match(name, temporary)) {
            EXPECT_TRUE(name.rfind("inspections.sqlite3", 0) == 0) << "unexpected: " << name;
        }
    }
    EXPECT_EQ(snapshots, 1);

    claimDataFolder(data);
    for (const auto& entry : fs::directory_iterator(data)) {
        EXPECT_FALSE(std::regex_match(entry.path().filename().string(), temporary))
            << entry.path().filename() << " outlived the start";
    }
    Database reopened(file, "", "Eastern Standard Time", true);
    EXPECT_EQ(reopened.integrityCheck(), "ok");
}

}  // namespace
}  // namespace pole
