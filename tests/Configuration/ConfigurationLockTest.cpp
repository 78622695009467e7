/*
 * Checks who may hold the configuration lock at one time and where its lock file lives. Contention
 * is tried from the same thread, from a second thread and from a second process, with the outcome
 * read as an exception message or "(no exception)". The path tests steer the lock through
 * XDG_RUNTIME_DIR and XDG_DATA_HOME, which are process-wide, so the fixture points the first at a
 * temporary folder and puts the old value back afterwards.
 */
#include "Configuration/ConfigurationLock.h"

#include "Platform/CrossProcessLock.h"
#include "support/LockHoldingChild.h"
#include "support/Messages.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

class ConfigurationLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The optional keeps "unset" apart from "set to an empty value", so TearDown can either
        // restore the value or remove the variable.
        if (old != nullptr) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    test::TempDir runtime_;
    std::optional<std::string> saved_;
};

TEST_F(ConfigurationLockTest, OwnerMayTakeItAgainOthersMayNot) {
    {
        ConfigurationLock outer;
        ConfigurationLock inner;  // the same thread: re-entrant
        EXPECT_EQ(configurationLockPath(), runtime_ / "ZUNO-VESK-Configuration.lock");
        struct stat info {};
        ASSERT_EQ(::stat(configurationLockPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // The thread is joined before the string is read, so the two threads do not touch it at
        // once. Both guards above are still alive here, which is what makes the attempt fail.
        std::string other;
        std::thread([&] { other = messageOf([] { ConfigurationLock again; }); }).join();
        EXPECT_EQ(other, "Another configuration operation is active.");
    }
    // Released when the outermost guard ends: another thread gets it now.
    std::string other;
    std::thread([&] { other = messageOf([] { ConfigurationLock again; }); }).join();
    EXPECT_EQ(other, "(no exception)");
}

TEST_F(ConfigurationLockTest, AnotherProcessIsRefusedUntilTheHolderEnds) {
    test::LockHoldingChild other([] { return std::make_shared<ConfigurationLock>(); });
    EXPECT_THAT([] { ConfigurationLock mine; }, test::ThrowsWithText("Another configuration operation is active."));
    other.release();  // it ends holding the lock: the lock goes with the process
    EXPECT_EQ(messageOf([] { ConfigurationLock mine; }), "(no exception)");
}

TEST_F(ConfigurationLockTest, UnopenableLockFileCannotLock) {
    // The link's target does not exist, so an open that followed the link and created files would
    // make "elsewhere"; the check below shows that it did not.
    fs::create_symlink(runtime_ / "elsewhere", runtime_ / "ZUNO-VESK-Configuration.lock");
    EXPECT_THAT([] { ConfigurationLock lock; }, test::ThrowsWithText("Cannot lock configuration."));
    EXPECT_FALSE(fs::exists(runtime_ / "elsewhere"));

    // Without a private runtime folder the lock needs the default data folder.
    test::TempDir data;
    // A regular file stands where the data home should be, so no folder can be created beneath it
    // and the fallback location fails too.
    test::writeFile(data / "file", "");
    const test::ScopedEnv dataHome("XDG_DATA_HOME", (data / "file").c_str());
    ::setenv("XDG_RUNTIME_DIR", (runtime_ / "gone").c_str(), 1);
    EXPECT_THAT([] { ConfigurationLock lock; }, test::ThrowsWithText("Cannot lock configuration."));
}

// A runtime folder that is missing, another user's or writable by others holds
// no lock file: the lock moves to the default data folder, where every
// process of the user meets it.
TEST_F(ConfigurationLockTest, WithoutAPrivateRuntimeFolderTheDataFolderHoldsTheLock) {
    test::TempDir data;
    const test::ScopedEnv dataHome("XDG_DATA_HOME", data.path().c_str());
    const fs::path expected = data / "Haldrin" / "Orlantic" / "ZUNO-VESK-Configuration.lock";
    test::TempDir shared;
    fs::permissions(shared.path(), fs::perms::all);
    // Both unsuitable runtime folders, one missing and one with mode 0777, have to lead to the
    // same fallback path.
    for (const fs::path& runtime : {runtime_ / "gone", shared.path()}) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        EXPECT_EQ(configurationLockPath(), expected) << runtime;
        {
            ConfigurationLock held;
            EXPECT_TRUE(fs::exists(expected)) << runtime;
            EXPECT_FALSE(fs::exists(runtime / "ZUNO-VESK-Configuration.lock")) << runtime;
            // A second lock object on the expected path, with a wait of zero, reports Busy; this
            // proves that the guard locks that very file and did not merely create it.
            EXPECT_EQ(CrossProcessLock(expected, std::chrono::milliseconds(0)).state(), CrossProcessLock::State::Busy)
                << runtime;
        }
    }
}

}  // namespace
