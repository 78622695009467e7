#include "Configuration/ConfigurationLock.h"

#include "support/LockHoldingChild.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

class ConfigurationLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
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
    ::setenv("XDG_RUNTIME_DIR", (runtime_ / "gone").c_str(), 1);
    EXPECT_THAT([] { ConfigurationLock lock; }, test::ThrowsWithText("Cannot lock configuration."));
    fs::create_symlink(runtime_ / "elsewhere", runtime_ / "ZUNO-VESK-Configuration.lock");
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    EXPECT_THAT([] { ConfigurationLock lock; }, test::ThrowsWithText("Cannot lock configuration."));
    EXPECT_FALSE(fs::exists(runtime_ / "elsewhere"));
}

}  // namespace
