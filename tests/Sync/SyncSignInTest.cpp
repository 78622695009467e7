#include "Sync/SyncSignIn.h"

#include "Configuration/SyncIni.h"
#include "Sync/SyncTransport.h"

#include "SyncFixture.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

namespace pole::sync {
namespace {

using test::messageOf;

class SyncSignInTest : public test::SyncFixture {};

TEST_F(SyncSignInTest, ASignInStoresTheCredentialsAndGivesTheServersName) {
    EXPECT_EQ(signInAndStore(data.path(), {"DANA", "4321"}), "Dana Reyes");
    const auto stored = readStoredSyncCredentials(data.path());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->username, "DANA");
    EXPECT_EQ(stored->pin, "4321");
    EXPECT_EQ(operations(), std::vector<std::string>{"authenticate"});
}

TEST_F(SyncSignInTest, OnlyAWellFormedSessionAndANameAreAccepted) {
    const std::string token(64, 'c');
    struct Case {
        std::string reply;
        const char* message;
    };
    const Case cases[] = {
        {fmt::format(R"({{"token": "{}", "realName": "Dana Reyes"}})", std::string(64, 'C')),
         "VESK Server returned an invalid sync session."},
        {fmt::format(R"({{"token": "{}", "realName": "Dana Reyes"}})", std::string(63, 'c')),
         "VESK Server returned an invalid sync session."},
        {fmt::format(R"({{"token": "{}g", "realName": "Dana Reyes"}})", std::string(63, 'c')),
         "VESK Server returned an invalid sync session."},
        {R"({"realName": "Dana Reyes"})", "Missing sync field: token"},
        {fmt::format(R"({{"token": "{}", "realName": ""}})", token), "VESK Server returned no inspector name."},
        {fmt::format(R"({{"token": "{}"}})", token), "Missing sync field: realName"},
    };
    // Each case is asked twice, of the sign-in alone and of the whole one.
    std::string entries;
    for (const Case& c : cases) {
        entries += fmt::format(R"({0}{{"fields": {1}}}, {{"fields": {1}}})", entries.empty() ? "" : ", ", c.reply);
    }
    setReplies(R"({"authenticate": [)" + entries + "]}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        SyncSettings settings = loadSyncSettings(syncIni());
        settings.sessionToken = token;  // left from an earlier sign-in
        EXPECT_EQ(messageOf([&] { (void)authenticateInspector(settings, "DANA", "4321"); }), c.message);
        EXPECT_EQ(settings.sessionToken, "");
        EXPECT_EQ(messageOf([&] { (void)signInAndStore(data.path(), {"DANA", "4321"}); }), c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(data / "sync-auth.dat"));
}

TEST_F(SyncSignInTest, ARefusedSignInStoresNothingAndKeepsItsStatus) {
    int status = 0;
    const std::string message = messageOf([&] {
        try {
            (void)signInAndStore(data.path(), {"DANA", "9999"});
        } catch (const HttpError& error) {
            status = error.status();
            throw;
        }
    });
    EXPECT_EQ(message, "Invalid user name or PIN.");
    EXPECT_EQ(status, 401);
    EXPECT_FALSE(std::filesystem::exists(data / "sync-auth.dat"));
}

TEST_F(SyncSignInTest, ASyncIniChangedDuringTheSignInStoresNothing) {
    setReplies(fmt::format(R"({{"authenticate": [{{"apply": true, "append": {{"path": "{}", "text": "\n"}}}}]}})",
                           syncIni().string()));
    EXPECT_EQ(messageOf([&] {
                  (void)signInAndStore(data.path(), {"DANA", "4321"});
              }),
              "Sync configuration changed. Try again.");
    EXPECT_FALSE(std::filesystem::exists(data / "sync-auth.dat"));
}

TEST_F(SyncSignInTest, MalformedCredentialsNeverReachTheServer) {
    EXPECT_EQ(messageOf([&] {
                  (void)signInAndStore(data.path(), {"dana", "4321"});
              }),
              "Invalid VESK sync credential format.");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace pole::sync
