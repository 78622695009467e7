#include "Sync/SyncCredentials.h"

#include "Core/Text.h"
#include "Sync/CredentialProtection.h"

#include "support/FailingWriter.h"
#include "support/Messages.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace pole::sync {
namespace {

using test::messageOf;
using test::readFile;
using test::writeFile;

constexpr const char* kCannotProtect = "Cannot protect VESK sync credentials for this user.";

unsigned modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

class SyncCredentialsTest : public ::testing::Test {
protected:
    SyncCredentialsTest() {
        writeFile(syncIni(), "Endpoint=https://vesk.example/sync/\nApiKey=" + std::string(64, 'a') + "\n");
    }

    fs::path syncIni() const { return data / "sync.ini"; }
    fs::path authFile() const { return data / "sync-auth.dat"; }
    std::optional<SyncCredentials> load() const { return loadSyncCredentials(authFile(), syncIni()); }

    test::TempDir data;
    test::TempDir config;
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path().c_str()};
};

TEST(SyncCredentialsRule, AcceptsOnlyFourToTwelveCapitalsAndDigits) {
    struct Case {
        const char* username;
        const char* pin;
        bool valid;
    };
    const Case cases[] = {
        {"DANA", "4321", true},  {"ABCDEFGHIJKL", "123456789012", true},
        {"ABC", "4321", false},  {"ABCDEFGHIJKLM", "4321", false},
        {"Dana", "4321", false}, {"DAN4", "4321", false},
        {"DANA", "432", false},  {"DANA", "1234567890123", false},
        {"DANA", "43a1", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidSyncCredentials({c.username, c.pin}), c.valid) << c.username << " " << c.pin;
    }
}

TEST_F(SyncCredentialsTest, StoresThemSealedForThisUserAndReadsThemBack) {
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "482915"});
    const auto loaded = load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->username, "DANA");
    EXPECT_EQ(loaded->pin, "482915");

    // Neither the text nor the message form of the secrets is on disk.
    const std::string stored = readFile(authFile());
    for (const std::string& secret : {std::string("482915"), toLowerHex("482915"), std::string("DANA"),
                                      toLowerHex("DANA"), std::string("VESK-SYNC-1")}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(modeOf(authFile()), 0600u);
    EXPECT_EQ(modeOf(credentialKeyPath()), 0600u);
    EXPECT_EQ(fs::file_size(credentialKeyPath()), 32u);
    EXPECT_EQ(credentialKeyPath().parent_path(), config.path() / "Haldrin" / "Orlantic");

    // Every sealing takes a fresh nonce.
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "482915"});
    EXPECT_NE(readFile(authFile()), stored);
    EXPECT_TRUE(load().has_value());
}

TEST_F(SyncCredentialsTest, AChangedSyncIniVoidsTheSignInWithoutDeletingIt) {
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
    std::string ini = readFile(syncIni());
    ini[ini.size() - 2] = 'b';  // one character of the key
    writeFile(syncIni(), ini);
    EXPECT_FALSE(load().has_value());
    EXPECT_FALSE(readStoredSyncCredentials(data.path()).has_value());
    EXPECT_TRUE(fs::exists(authFile()));
}

TEST_F(SyncCredentialsTest, FilesThatAreNoStoredSignInGiveNothing) {
    EXPECT_FALSE(load().has_value());  // none yet
    writeFile(authFile(), std::string(8193, 'x'));
    EXPECT_FALSE(load().has_value());
    fs::remove(authFile());
    fs::create_directory(authFile());
    EXPECT_FALSE(load().has_value());
}

TEST_F(SyncCredentialsTest, ASignInSealedForAnotherUserOrAlteredCannotBeOpened) {
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
    const std::string sealed = readFile(authFile());

    {
        // Another user: another configuration folder, with or without a key yet.
        test::TempDir otherConfig;
        test::ScopedEnv otherUser("XDG_CONFIG_HOME", otherConfig.path().c_str());
        EXPECT_EQ(messageOf([&] { (void)load(); }), kCannotProtect);
        EXPECT_FALSE(fs::exists(credentialKeyPath()));  // opening makes no key
        saveSyncCredentials(data / "other-auth.dat", syncIni(), {"OTHER", "1111"});
        EXPECT_EQ(messageOf([&] { (void)load(); }), kCannotProtect);
        EXPECT_FALSE(readStoredSyncCredentials(data.path()).has_value());
    }
    for (std::size_t at : {std::size_t{0}, sealed.size() / 2, sealed.size() - 1}) {
        std::string altered = sealed;
        altered[at] = static_cast<char>(altered[at] ^ 0x01);
        writeFile(authFile(), altered);
        EXPECT_EQ(messageOf([&] { (void)load(); }), kCannotProtect) << at;
    }
    writeFile(authFile(), sealed.substr(0, 20));
    EXPECT_EQ(messageOf([&] { (void)load(); }), kCannotProtect);
}

TEST_F(SyncCredentialsTest, ADamagedKeyIsNeverReplacedOrUsed) {
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
    writeFile(credentialKeyPath(), "short");
    EXPECT_EQ(messageOf([&] { (void)load(); }), kCannotProtect);
    EXPECT_EQ(messageOf([&] { saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"}); }), kCannotProtect);
    EXPECT_EQ(readFile(credentialKeyPath()), "short");

    // A FIFO under the key's name is refused at once, not waited on.
    fs::remove(credentialKeyPath());
    test::makeFifo(credentialKeyPath());
    test::Watchdog watchdog(test::feedFifos({credentialKeyPath()}));
    EXPECT_EQ(messageOf([&] { (void)load(); }), kCannotProtect);
    EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
}

TEST_F(SyncCredentialsTest, AFailedSaveLeavesThePreviousFile) {
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
    const std::string before = readFile(authFile());
    EXPECT_EQ(messageOf([&] {
                  saveSyncCredentials(authFile(), syncIni(), {"dana", "4321"});
              }),
              "Invalid VESK sync credential format.");
    EXPECT_EQ(messageOf([&] {
                  saveSyncCredentials(authFile(), data / "missing.ini", {"DANA", "4321"});
              }),
              "Cannot read synchronization file.");
    EXPECT_EQ(readFile(authFile()), before);
    fs::create_directories(data / "taken" / "inside");
    EXPECT_EQ(messageOf([&] {
                  saveSyncCredentials(data / "taken", syncIni(), {"DANA", "4321"});
              }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    // No temporary sibling is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data.path())) ++entries;
    EXPECT_EQ(entries, 3u);  // sync.ini, sync-auth.dat and the folder
}

TEST_F(SyncCredentialsTest, AFullOrFailingDiskKeepsThePreviousSignInAndLeavesNoTemporaryFile) {
    // The first sign-in makes the user's key (and its folders) too; a disk
    // that lets it down then stores nothing.
    const fs::path keyFolders = config.path() / "Haldrin";
    const test::WriteCount first = test::countWrites([&] {
        saveSyncCredentials(data / "measure.dat", syncIni(), {"DANA", "4321"});
    });
    for (const test::DiskFailure& failure : test::diskFailures(first)) {
        SCOPED_TRACE(testing::PrintToString(failure));
        fs::remove_all(keyFolders);
        fs::remove(data / "measure.dat");
        {
            const auto disk = failure.writer();
            EXPECT_THAT(
                [&] {
                    saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
                },
                test::ThrowsWithText(test::IsOneOfSentences(
                    {kCannotProtect, "Cannot write restored image/drawing.", "Cannot flush output file."})));
        }
        // Only a failed flush of the folder, after the move, leaves the new file.
        EXPECT_EQ(fs::exists(authFile()), failure.lastFlush);
        fs::remove(authFile());
        EXPECT_EQ(test::folderEntries(data.path()), std::vector<std::string>{"sync.ini"});
        // A key that was made is whole, and no temporary file stands beside it.
        const fs::path key = credentialKeyPath();
        if (fs::exists(key)) EXPECT_EQ(fs::file_size(key), 32u);
        if (fs::exists(key.parent_path())) EXPECT_LE(test::folderEntries(key.parent_path()).size(), 1u);
    }

    fs::remove(credentialKeyPath());
    saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
    const std::string before = readFile(authFile());
    const test::WriteCount count = test::countWrites([&] {
        saveSyncCredentials(data / "measure.dat", syncIni(), {"EVAN", "1234"});
    });
    fs::remove(data / "measure.dat");
    for (const test::DiskFailure& failure : test::diskFailures(count)) {
        SCOPED_TRACE(testing::PrintToString(failure));
        {
            const auto disk = failure.writer();
            const std::string message = messageOf([&] {
                saveSyncCredentials(authFile(), syncIni(), {"EVAN", "1234"});
            });
            EXPECT_TRUE(test::isSentenceWithReason(
                message, failure.flush ? "Cannot flush output file." : "Cannot write restored image/drawing."))
                << message;
        }
        EXPECT_EQ(readFile(authFile()) == before, !failure.lastFlush);
        if (failure.lastFlush) saveSyncCredentials(authFile(), syncIni(), {"DANA", "4321"});
        EXPECT_EQ(test::folderEntries(data.path()), (std::vector<std::string>{"sync-auth.dat", "sync.ini"}));
    }
    EXPECT_EQ(load()->username, "DANA");
}

}  // namespace
}  // namespace pole::sync
