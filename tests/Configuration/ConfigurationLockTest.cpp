#include "Configuration/ConfigurationLock.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "support/Messages.h"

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
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ConfigurationLock held;
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);  // dies holding it: the lock is released with the process
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(messageOf([] { ConfigurationLock mine; }), "Another configuration operation is active.");
    (void)!::write(release[1], &byte, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(messageOf([] { ConfigurationLock mine; }), "(no exception)");
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(ConfigurationLockTest, UnopenableLockFileCannotLock) {
    ::setenv("XDG_RUNTIME_DIR", (runtime_ / "gone").c_str(), 1);
    EXPECT_EQ(messageOf([] { ConfigurationLock lock; }), "Cannot lock configuration.");
    fs::create_symlink(runtime_ / "elsewhere", runtime_ / "ZUNO-VESK-Configuration.lock");
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    EXPECT_EQ(messageOf([] { ConfigurationLock lock; }), "Cannot lock configuration.");
    EXPECT_FALSE(fs::exists(runtime_ / "elsewhere"));
}

}  // namespace
