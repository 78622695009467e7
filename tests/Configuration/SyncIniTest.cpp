#include "Configuration/SyncIni.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include "support/Messages.h"

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

const std::string kKey = "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123";
const std::string kEndpoint = "https://sync.example.org/api";

TEST(SyncIni, StrictReaderAcceptsTheTwoKeys) {
    const SyncIniValues values = parseSyncIni("\r\nEndpoint=" + kEndpoint + "\r\n\nApiKey=" + kKey + "\r\n");
    EXPECT_EQ(values, (SyncIniValues{{"ApiKey", kKey}, {"Endpoint", kEndpoint}}));
    // A value may hold equals signs; nothing is trimmed.
    EXPECT_EQ(parseSyncIni("Endpoint= https://h/?a=b \nApiKey=" + kKey).at("Endpoint"), " https://h/?a=b ");
}

TEST(SyncIni, StrictReaderRefusals) {
    const std::string good = "Endpoint=" + kEndpoint + "\nApiKey=" + kKey + "\n";
    std::string exactly4096 = good + std::string(4096 - good.size(), '\n');
    EXPECT_NO_THROW(parseSyncIni(exactly4096));

    const char* once = "Sync configuration must contain Endpoint and ApiKey exactly once.";
    const char* invalid = "Invalid or missing VESK Server configuration.";
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {exactly4096 + "\n", "Sync configuration is too large."},
        {"; comment\n" + good, once},
        {"[sync]\n" + good, once},
        {"Endpoint =" + kEndpoint + "\nApiKey=" + kKey, once},
        {"\xEF\xBB\xBF" + good, once},
        {good + "Endpoint=" + kEndpoint, once},
        {good + "Token=x", once},
        {good + "just text", once},
        {"Endpoint=" + kEndpoint, invalid},
        {"Endpoint=\nApiKey=" + kKey, invalid},
        {"Endpoint=" + kEndpoint + "\nApiKey=" + kKey.substr(1), invalid},
        {"Endpoint=" + kEndpoint + "\nApiKey=" + kKey + "0", invalid},
        {"Endpoint=" + kEndpoint + "\nApiKey=g" + kKey.substr(1), invalid},
    };
    for (const auto& c : cases) EXPECT_EQ(messageOf([&] { parseSyncIni(c.text); }), c.expected) << c.text;
}

TEST(SyncIni, TolerantReaderSkipsAndReplaces) {
    test::TempDir dir;
    test::writeFile(dir / "sync.ini", "; comment\n[sync]\nEndpoint=first\r\nEndpoint=second=2\nOther=x\n\n" +
                                          std::string(5000, 'z') + "\nApiKey=" + kKey);
    EXPECT_EQ(readSyncIniFile(dir / "sync.ini"),
              (SyncIniValues{{"ApiKey", kKey}, {"Endpoint", "second=2"}, {"Other", "x"}}));
    const char* notConfigured = "Sync is not configured. Install the server-generated sync.ini on this device.";
    EXPECT_EQ(messageOf([&] { readSyncIniFile(dir / "missing.ini"); }), notConfigured);
    EXPECT_EQ(messageOf([&] { readSyncIniFile(dir.path()); }), notConfigured);
}

TEST(SyncIni, LoadSplitsTheEndpoint) {
    const struct {
        std::string endpoint;
        std::string host;
        std::string path;
        std::uint16_t port;
    } cases[] = {
        {"https://sync.example.org/api", "sync.example.org", "/api", 443},
        {"https://sync.example.org", "sync.example.org", "", 443},
        {"https://sync.example.org/", "sync.example.org", "/", 443},
        {"https://sync.example.org:8443/v1/%20x/", "sync.example.org", "/v1/%20x/", 8443},
        {"HTTPS://Sync.Example.org:65535", "Sync.Example.org", "", 65535},
        {"https://10.0.0.5:1/", "10.0.0.5", "/", 1},
        {"https://[fe80::1]:9000/x", "[fe80::1]", "/x", 9000},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        test::writeFile(dir / "sync.ini", "Endpoint=" + c.endpoint + "\nApiKey=" + kKey + "\n");
        const SyncSettings settings = loadSyncSettings(dir / "sync.ini");
        EXPECT_EQ(settings.host, c.host) << c.endpoint;
        EXPECT_EQ(settings.basePath, c.path) << c.endpoint;
        EXPECT_EQ(settings.port, c.port) << c.endpoint;
        EXPECT_EQ(settings.apiKey, kKey);
        EXPECT_EQ(settings.sessionToken, "");
    }
}

TEST(SyncIni, LoadRefusals) {
    const char* plain = "Sync requires a plain HTTPS endpoint without credentials or query parameters.";
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"ApiKey=" + kKey, "Missing sync field: Endpoint"},
        {"Endpoint =" + kEndpoint + "\nApiKey=" + kKey, "Missing sync field: Endpoint"},
        {"\xEF\xBB\xBF"
         "Endpoint=" +
             kEndpoint + "\nApiKey=" + kKey,
         "Missing sync field: Endpoint"},
        {"Endpoint=" + kEndpoint, "Missing sync field: ApiKey"},
        {"Endpoint=https://h\xC3/\nApiKey=" + kKey, "Invalid UTF-8."},
        {"Endpoint=" + kEndpoint + "\nApiKey=" + kKey.substr(1), "Invalid sync API key."},
        {"Endpoint=" + kEndpoint + "\nApiKey=" + kKey + "a", "Invalid sync API key."},
        {"Endpoint=" + kEndpoint + "\nApiKey=" + kKey.substr(1) + "g", "Invalid hex data."},
        {"Endpoint=http://sync.example.org/\nApiKey=" + kKey, plain},
        {"Endpoint=https://user:secret@sync.example.org/\nApiKey=" + kKey, plain},
        {"Endpoint=https://user@sync.example.org/\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org/api?key=1\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org/api#top\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org?\nApiKey=" + kKey, plain},
        {"Endpoint=sync.example.org\nApiKey=" + kKey, plain},
        {"Endpoint=not a url\nApiKey=" + kKey, plain},
        {"Endpoint=https://\nApiKey=" + kKey, plain},
        {"Endpoint=https:///api\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org:/\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org:0/\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org:65536/\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org:44x/\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org/a b\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync.example.org/a\tb\nApiKey=" + kKey, plain},
        {"Endpoint=https://sync\\example.org/\nApiKey=" + kKey, plain},
        {"Endpoint=https://[fe80::1/\nApiKey=" + kKey, plain},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        test::writeFile(dir / "sync.ini", c.text);
        EXPECT_EQ(messageOf([&] { loadSyncSettings(dir / "sync.ini"); }), c.expected) << c.text;
    }
    EXPECT_THAT([&] { loadSyncSettings(dir / "none.ini"); },
                test::ThrowsWithText("Sync is not configured. Install the server-generated sync.ini on this device."));
}

}  // namespace
