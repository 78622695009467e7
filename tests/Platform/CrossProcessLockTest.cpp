/*
 * Tests for a lock between processes that is held on a file for as long as its guard object lives.
 * lockFolder() picks the place for such files: the user's private runtime folder if
 * privateRuntimeFolder() accepts it, otherwise the caller's fallback. A guard then reports Owned,
 * Busy when another holder has the lock, or Unavailable when the file cannot be opened.
 */
#include "Platform/CrossProcessLock.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace pole {
namespace {

using test::ScopedEnv;
using test::TempDir;
using State = CrossProcessLock::State;

TEST(CrossProcessLock, OnlyAPrivateRuntimeFolderHoldsLockFiles) {
    TempDir runtime;  // made by mkdtemp: this user's, 0700
    TempDir shared;
    const fs::path file = shared / "not-a-folder";
    test::writeFile(file, "");
    ScopedEnv variable("XDG_RUNTIME_DIR", nullptr);
    // A folder of another user: root's "/" for anyone else, a folder given to
    // "nobody" for root.
    TempDir given;
    fs::path foreign = "/";
    // Root owns "/", so for root that folder would not be foreign. Only root may give a folder
    // away, which is why the two cases differ.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(given.path().c_str(), 65534, 65534), 0);
        foreign = given.path();
    }
    // prepare runs right before its own check, because the cases share one variable and two of
    // them change the mode of the same folder.
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases{
        {"private", [&] { variable.set(runtime.path().c_str()); }, runtime.path()},
        {"unset", [&] { variable.set(nullptr); }, std::nullopt},
        {"empty", [&] { variable.set(""); }, std::nullopt},
        {"relative", [&] { variable.set("relative/run"); }, std::nullopt},
        {"missing", [&] { variable.set((runtime / "gone").c_str()); }, std::nullopt},
        {"a file", [&] { variable.set(file.c_str()); }, std::nullopt},
        {"another user's", [&] { variable.set(foreign.c_str()); }, std::nullopt},
        {"group-writable",
         [&] {
             fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec);
             variable.set(shared.path().c_str());
         },
         std::nullopt},
        {"world-writable",
         [&] {
             // permissions() replaces the whole mode. It goes from 0730 in the case before to 0703
             // here, so only the write bit for others can cause this refusal.
             fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
             variable.set(shared.path().c_str());
         },
         std::nullopt},
    };
    const fs::path fallback = "/fallback";
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(privateRuntimeFolder(), c.expected) << c.label;
        EXPECT_EQ(lockFolder(fallback), c.expected.value_or(fallback)) << c.label;
    }
}

TEST(CrossProcessLock, OneHolderAtATimeUntilItsGuardEnds) {
    TempDir dir;
    const fs::path file = dir / "Example.lock";
    {
        // With a wait of 0 ms the lock is tried without waiting for another holder.
        const CrossProcessLock first(file, 0ms);
        ASSERT_EQ(first.state(), State::Owned);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // flock() belongs to the open file: a second opening is another
        // holder, as another process would be.
        EXPECT_EQ(CrossProcessLock(file, 0ms).state(), State::Busy);
        const auto start = std::chrono::steady_clock::now();
        // The first guard lives to the end of the block, so the wait cannot succeed and must use
        // up its 30 ms.
        EXPECT_EQ(CrossProcessLock(file, 30ms).state(), State::Busy);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms) << "a timed wait polls until it has passed";
    }
    // The first guard ended with the block and released the lock, so the same path can be taken
    // without a wait.
    const CrossProcessLock again(file, 0ms);
    EXPECT_TRUE(again.owned());
}

TEST(CrossProcessLock, ALockFileThatCannotBeOpenedIsUnavailable) {
    TempDir dir;
    // The parent folder is missing. This must differ from Busy, since waiting for a holder would
    // not help.
    EXPECT_EQ(CrossProcessLock(dir / "gone" / "Example.lock", 0ms).state(), State::Unavailable);
    // Never through a link: the file it names is not created.
    fs::create_symlink(dir / "elsewhere", dir / "Example.lock");
    // The link's target does not exist. An open that followed the link and created the file would
    // make "elsewhere", which the next check rules out.
    EXPECT_EQ(CrossProcessLock(dir / "Example.lock", 30ms).state(), State::Unavailable);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace pole
