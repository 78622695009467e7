/*
 * Checks how the text of configuration/active.txt under the data folder selects a configuration
 * set, and how that set then redirects document lookups. The fixture builds a temporary assets and
 * data tree and hands both roots to prepareDataFolders; tests write the pointer with point() and
 * compare the returned paths or thrown sentences. The registered roots outlive a single call, so
 * SetUp has to run before a lookup and TearDown has to clear them.
 */
#include "Configuration/ActiveConfiguration.h"

#include "Platform/AppFolders.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSet = "config-{3F2504E0-4F89-41D3-9A0C-0305E82C3301}";
constexpr const char* kInvalid = "Invalid active configuration pointer.";
constexpr const char* kMissing = "Active configuration is missing. Restore the previous configuration.";

class ActiveConfiguration : public ::testing::Test {
protected:
    // No active.txt is written here, so a test runs without a pointer until it calls point().
    void SetUp() override {
        fs::create_directories(assets);
        fs::create_directories(configuration / kSet);
        prepareDataFolders(assets, data);
    }
    // Clears the registered roots while dir still exists, so a later test cannot resolve against
    // this one's folders.
    void TearDown() override { prepareDataFolders({}, {}); }
    void point(std::string_view text) { test::writeFile(configuration / "active.txt", text); }

    // dir has to be declared first: members initialise in declaration order, and the paths below
    // are built from it.
    test::TempDir dir;
    fs::path assets = dir / "assets";
    fs::path data = dir / "data";
    fs::path configuration = data / "configuration";
};

TEST_F(ActiveConfiguration, PointerRules) {
    const std::string set = (configuration / kSet).string();
    const std::string sixtyFour(64, 'a');
    fs::create_directories(configuration / sixtyFour);
    test::writeFile(configuration / "config-file", "not a folder");
    // The name ends at the first "\n" or "\r\n" and later lines are ignored, but a "\r" without
    // "\n" counts as part of the name. The name's form is checked before its existence:
    // "config.old" does not exist either, yet gives kInvalid. A well-formed name of up to 64
    // characters gives kMissing when no folder bears it, as with the plain file config-file.
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {kSet, set},
        {std::string(kSet) + "\n", set},
        {std::string(kSet) + "\r\n", set},
        {std::string(kSet) + "\nsecond line ignored", set},
        {sixtyFour, (configuration / sixtyFour).string()},
        {sixtyFour + "\r\n", (configuration / sixtyFour).string()},
        {"", kInvalid},
        {"\n" + std::string(kSet), kInvalid},
        {std::string(65, 'a'), kInvalid},
        {std::string(65, 'a') + "\n", kInvalid},
        {std::string(100000, 'a'), kInvalid},
        {"config.old", kInvalid},
        {"..", kInvalid},
        {"config\\x", kInvalid},
        {"config/x", kInvalid},
        {"config x", kInvalid},
        {" " + std::string(kSet), kInvalid},
        {std::string(kSet) + "\r", kInvalid},
        {"config-{00000000-0000-0000-0000-000000000000}", kMissing},
        {"config-file", kMissing},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters because one case holds 100000.
        SCOPED_TRACE(c.text.substr(0, 80));
        point(c.text);
        // result is either the expected path or the expected sentence; matching one of the two
        // sentences selects the throwing check.
        if (c.result == kInvalid || c.result == kMissing) {
            EXPECT_THAT([] { activeConfigurationDirectory(); }, test::ThrowsWithText(c.result));
        } else {
            EXPECT_EQ(activeConfigurationDirectory().string(), c.result);
        }
    }
}

TEST_F(ActiveConfiguration, NoPointerOrNoDataFolderMeansNoSet) {
    EXPECT_EQ(activeConfigurationDirectory(), fs::path());
    EXPECT_EQ(settingsPath(data / "settings.xml"), data / "settings.xml");
    point(kSet);
    // The pointer file still exists on disk, but without a registered data folder it is not
    // consulted.
    prepareDataFolders(assets, {});
    EXPECT_EQ(activeConfigurationDirectory(), fs::path());
    EXPECT_EQ(resolveConfigurationFile(assets / "Weather.xml"), assets / "Weather.xml");
}

// The set folder is empty here, so the returned path names a file that does not exist.
// resolveConfigurationFile differs: it falls back to the default path in that case.
TEST_F(ActiveConfiguration, SettingsPathNamesTheSetsFileWhetherOrNotItExists) {
    point(kSet);
    EXPECT_EQ(settingsPath(data / "settings.xml"), configuration / kSet / "settings.xml");
    point("broken.name");
    EXPECT_THAT([&] { settingsPath(data / "settings.xml"); }, test::ThrowsWithText(kInvalid));
}

TEST_F(ActiveConfiguration, LookupRedirectsOnlyAssetsAndSyncIniTheSetHolds) {
    const fs::path set = configuration / kSet;
    test::writeFile(set / "Customers.xml", "<Customers/>");
    test::writeFile(set / "sync.ini", "[Sync]\n");
    fs::create_directories(set / "Company.xml");  // a folder is not a document
    const fs::path elsewhere = dir / "staging" / "stage-1";
    point(kSet);
    // Only files directly in assets, plus sync.ini from assets or data, move to the set, and only
    // if the set holds them as files. data / "Customers.xml" and the forms subfolder therefore
    // stay where they are.
    const struct {
        fs::path path;
        fs::path expected;
    } cases[] = {
        {assets / "Customers.xml", set / "Customers.xml"},
        {assets / "Weather.xml", assets / "Weather.xml"},
        {assets / "Company.xml", assets / "Company.xml"},
        {data / "sync.ini", set / "sync.ini"},
        {assets / "sync.ini", set / "sync.ini"},
        {data / "Customers.xml", data / "Customers.xml"},
        {elsewhere / "Customers.xml", elsewhere / "Customers.xml"},
        {assets / "forms" / "Customers.xml", assets / "forms" / "Customers.xml"},
        {set / "Customers.xml", set / "Customers.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveConfigurationFile(c.path), c.expected) << c.path;

    fs::remove(set / "sync.ini");
    EXPECT_EQ(resolveConfigurationFile(data / "sync.ini"), data / "sync.ini");

    // A broken pointer fails every lookup it would answer, and only those.
    point(std::string("config-{00000000-0000-0000-0000-000000000000}"));
    // The earlier set never held Weather.xml, yet this throws: the pointer is resolved before the
    // set is searched.
    EXPECT_THAT([&] { resolveConfigurationFile(assets / "Weather.xml"); }, test::ThrowsWithText(kMissing));
    EXPECT_THAT([&] { resolveConfigurationFile(data / "sync.ini"); }, test::ThrowsWithText(kMissing));
    EXPECT_EQ(resolveConfigurationFile(elsewhere / "Weather.xml"), elsewhere / "Weather.xml");

    // Without a pointer every document comes from its default place.
    fs::remove(configuration / "active.txt");
    EXPECT_EQ(resolveConfigurationFile(assets / "Customers.xml"), assets / "Customers.xml");
}

}  // namespace
