/*
 * Runs the commit of configuration sets against a simulated device and inspects the folders it
 * leaves. A commit takes a map of file names to bytes, checks it, stages it in a folder beside the
 * existing sets, gives that folder its final name and then moves previous.txt and active.txt,
 * through which readers find the set in use. The tests follow that path through normal commits,
 * invalid input, failing disks, a held lock and competing processes. They share one fixture whose
 * active set is looked up afresh from active.txt, so the order of commits within a test matters.
 */
#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationLock.h"
#include "Configuration/ConfigurationSet.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/SyncIni.h"
#include "Platform/AppFolders.h"

#include "ArchiveFixture.h"
#include "support/FailingWriter.h"
#include "support/LockHoldingChild.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

const std::string kKey(64, 'a');
// The sync.ini of the device itself; its host differs from the server.example.org used in the
// sets, so a test can tell which of the two was kept.
const std::string kDeviceSync = "Endpoint=https://device.example.org/api\nApiKey=" + kKey + "\n";

// Reads one level and does not descend, which suits set folders because they are flat. The result
// compares directly with the map given to a commit.
FileMap readFolder(const fs::path& folder) {
    FileMap files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = test::readFile(entry.path());
    }
    return files;
}

// Every path under the folder with its bytes ("/" for a folder).
std::map<std::string, std::string> tree(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Keys are relative to the folder, so two snapshots differ just where a path or its bytes
        // changed.
        const std::string relative = fs::relative(entry.path(), folder).string();
        out[relative] = entry.is_directory() ? "/" : test::readFile(entry.path());
    }
    return out;
}

// The braces hold upper-case hexadecimal digits in groups of 8-4-4-4-12. The whole name has to
// match, so a name starting with "stage-" fails.
bool isSetName(const std::string& name) {
    static const std::regex pattern(R"(config-\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    return std::regex_match(name, pattern);
}

// Takes in all subfolders whatever their name, so a staging folder left behind shows up as an
// extra entry. The order is that of the directory and is not sorted.
std::vector<std::string> setFolders(const fs::path& configuration) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(configuration)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    return names;
}

// A path that cannot be examined gives 0, which fails the comparison with 0600 or 0700 instead of
// passing unnoticed.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// A device: the delivered documents in the assets folder, its own
// settings.xml and sync.ini in the data folder, and a private lock folder.
class ConfigurationSets : public ::testing::Test {
protected:
    // The data folder has to exist before settings.xml is saved into it. The device gets an
    // inspector and a clearances flag of its own, so later tests can tell kept values from those
    // of the set.
    void SetUp() override {
        test::copyValidSet(assets);
        DeviceSettings device;
        device.Inspector = "Device Inspector";
        device.ClearancesEnabled = true;
        fs::create_directories(data);
        saveSettings(device, data / "settings.xml");
        test::writeFile(data / "sync.ini", kDeviceSync);
        prepareDataFolders(assets, data);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) savedRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    void TearDown() override {
        // Replaces this test's folders with empty paths, so they do not stay registered for
        // whatever runs next in the process.
        prepareDataFolders({}, {});
        if (savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    FileMap validMap() const { return readFolder(test::testDataPath("Configuration/fixtures/set")); }
    // Returns the raw bytes without trimming a line break. A test that writes "\r\n" into
    // active.txt therefore has to commit again before it uses this name as a folder.
    std::string activeName() const { return test::readFile(configuration / "active.txt"); }
    // Reads the pointer on each call, so the same expression means a different folder after a
    // further commit.
    fs::path activeSet() const { return configuration / activeName(); }

    // Members are initialised in the order of declaration: dir has to precede assets and data, and
    // data has to precede configuration and paths, since each is built from the ones before.
    test::TempDir dir;
    test::TempDir runtime;
    fs::path assets = dir / "assets";
    fs::path data = dir / "data";
    fs::path configuration = data / "configuration";
    ConfigurationPaths paths{assets, data, data / "settings.xml"};
    std::optional<std::string> savedRuntime;
};

TEST_F(ConfigurationSets, SeveralCommitsKeepEverySetAndThePointers) {
    // Captured before the commit, because it is the reference for the set made from the loose
    // documents. The device's settings.xml and sync.ini take the place of any files of those names
    // from the assets folder.
    const FileMap loose = [&] {
        FileMap files = readFolder(assets);
        files["settings.xml"] = test::readFile(data / "settings.xml");
        files["sync.ini"] = kDeviceSync;
        return files;
    }();
    commitConfigurationSet(paths, validMap(), false);

    // First installation: the loose documents became a set of their own.
    const std::string first = activeName();
    const std::string snapshot = test::readFile(configuration / "previous.txt");
    EXPECT_TRUE(isSetName(first)) << first;
    EXPECT_TRUE(isSetName(snapshot)) << snapshot;
    EXPECT_NE(first, snapshot);
    EXPECT_EQ(readFolder(configuration / snapshot), loose);
    EXPECT_EQ(modeOf(configuration), 0700u);
    EXPECT_EQ(modeOf(configuration / first), 0700u);
    EXPECT_EQ(modeOf(configuration / first / "sync.ini"), 0600u);
    EXPECT_EQ(modeOf(configuration / snapshot / "sync.ini"), 0600u);
    EXPECT_EQ(modeOf(configuration / "active.txt"), 0600u);

    // The new set: the map, the device's own settings and sync endpoint.
    FileMap expected = validMap();
    // With false as the last argument the commit puts the device's settings in place of those in
    // the map. The sync endpoint comes from the device because this map brings none.
    expected["settings.xml"] = test::readFile(data / "settings.xml");
    expected["sync.ini"] = kDeviceSync;
    EXPECT_EQ(readFolder(configuration / first), expected);

    // Readers now find the set's documents.
    EXPECT_EQ(resolveConfigurationFile(assets / "Weather.xml"), configuration / first / "Weather.xml");
    EXPECT_EQ(resolveConfigurationFile(data / "sync.ini"), configuration / first / "sync.ini");
    EXPECT_EQ(settingsPath(data / "settings.xml"), configuration / first / "settings.xml");

    // Later installations: previous.txt takes active.txt's bytes as they were.
    test::writeFile(configuration / "active.txt", first + "\r\n");
    commitConfigurationSet(paths, validMap(), false);
    const std::string second = activeName();
    EXPECT_EQ(test::readFile(configuration / "previous.txt"), first + "\r\n");
    commitConfigurationSet(paths, validMap(), false);
    const std::string third = activeName();
    EXPECT_EQ(test::readFile(configuration / "previous.txt"), second);

    // Directory order is unspecified, so both lists are sorted before they are compared. Four
    // names are expected: the snapshot of the loose documents and one set for each of the three
    // commits.
    std::vector<std::string> folders = setFolders(configuration);
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> wanted{snapshot, first, second, third};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(folders, wanted);  // no staging folder left, no set removed
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(configuration)) {
        if (!entry.is_directory()) files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"active.txt", "previous.txt"}));
}

TEST_F(ConfigurationSets, FirstInstallationKeepsTheLogoAndPolicyInUse) {
    // The branding document names the logo file, and the snapshot has to contain that file too.
    // Its content is plain text, so the test would fail if a snapshot checked the image.
    test::writeFile(assets / "CompanyBranding.xml",
                    "<CompanyBranding version=\"1\"><Logo>company-logo.jpg</Logo></CompanyBranding>");
    test::writeFile(assets / "company-logo.jpg", "logo bytes, not checked in a snapshot");
    test::writeFile(assets / "extension-fields.tsv", "VESK-EXT-1");
    const FileMap snapshot = snapshotConfigurationFiles(paths);
    EXPECT_EQ(snapshot.at("company-logo.jpg"), "logo bytes, not checked in a snapshot");
    EXPECT_EQ(snapshot.at("extension-fields.tsv"), "VESK-EXT-1");
    EXPECT_EQ(snapshot.at("settings.xml"), test::readFile(data / "settings.xml"));
    EXPECT_EQ(snapshot.count("sync-disabled.txt"), 0u);

    commitConfigurationSet(paths, validMap(), false);
    const FileMap kept = readFolder(configuration / test::readFile(configuration / "previous.txt"));
    EXPECT_EQ(kept, snapshot);
    // The delivered layout is not part of the new set: it came from the assets folder.
    EXPECT_EQ(readFolder(activeSet()).count("extension-fields.tsv"), 0u);

    fs::remove(assets / "Weather.xml");  // a document in use that cannot be read
    test::writeFile(activeSet() / "sync-disabled.txt", "1\n");
    // The asset was removed above, yet its document is still found: once a set is active the
    // snapshot reads from that set, and so it also picks up the policy file just written there.
    const FileMap fromSet = snapshotConfigurationFiles(paths);
    EXPECT_EQ(fromSet.at("Weather.xml"), test::readFile(activeSet() / "Weather.xml"));
    EXPECT_EQ(fromSet.at("sync-disabled.txt"), "1\n");
}

TEST_F(ConfigurationSets, DeviceSettingsAppliedOrKept) {
    commitConfigurationSet(paths, validMap(), false);
    DeviceSettings kept = loadSettings(activeSet() / "settings.xml");
    EXPECT_EQ(kept.Inspector, "Device Inspector");

    // Passing true merges the set's settings over the device's: values present in the file win,
    // and those it leaves out stay as they were.
    commitConfigurationSet(paths, validMap(), true);
    const DeviceSettings applied = loadSettings(activeSet() / "settings.xml");
    EXPECT_EQ(applied.Inspector, "Set Inspector");
    EXPECT_EQ(applied.Customer, "North Ridge Power");
    EXPECT_TRUE(applied.GroundingEnabled);   // from the set's file
    EXPECT_TRUE(applied.ClearancesEnabled);  // kept from the device, the file leaves it out
    EXPECT_EQ(modeOf(activeSet() / "settings.xml"), 0600u);
}

TEST_F(ConfigurationSets, IncludedSettingsWithTabsAndLineBreaksAreApplied) {
    FileMap files = validMap();
    // A reference into the map, so the replacements below change the bytes that are committed.
    std::string& settings = files["settings.xml"];
    // 13 is the length of "Set Inspector" and 17 that of "North Ridge Power". Character references
    // are used because an XML parser turns a literal CR LF into a single line feed, which would
    // hide a loss of the carriage return.
    settings.replace(settings.find("Set Inspector"), 13, "Set&#9;Inspector");
    settings.replace(settings.find("North Ridge Power"), 17, "North Ridge&#13;&#10;Power");
    commitConfigurationSet(paths, files, true);
    const DeviceSettings applied = loadSettings(activeSet() / "settings.xml");
    EXPECT_EQ(applied.Inspector, "Set\tInspector");
    EXPECT_EQ(applied.Customer, "North Ridge\r\nPower");
}

TEST_F(ConfigurationSets, SyncEndpointAndPolicyTravelWithTheSet) {
    EXPECT_FALSE(isSyncDisabled());
    test::writeFile(data / "configuration" / "sync-disabled.txt", "1\n");  // not a set: not consulted
    EXPECT_FALSE(isSyncDisabled());

    FileMap files = validMap();
    const std::string serverSync = "Endpoint=https://server.example.org\nApiKey=" + kKey + "\n";
    // A sync.ini in the map takes precedence over the one in use, unlike settings.xml, which needs
    // the flag to be applied.
    files["sync.ini"] = serverSync;
    files["sync-disabled.txt"] = "1\n";
    commitConfigurationSet(paths, files, false);
    EXPECT_EQ(test::readFile(activeSet() / "sync.ini"), serverSync);
    EXPECT_TRUE(isSyncDisabled());
    EXPECT_EQ(loadSyncSettings(resolveConfigurationFile(data / "sync.ini")).host, "server.example.org");

    // A set without sync.ini keeps the endpoint now in use (the set's copy).
    commitConfigurationSet(paths, validMap(), false);
    EXPECT_EQ(test::readFile(activeSet() / "sync.ini"), serverSync);
    // The endpoint is carried over from the previous set but the sync policy is not: a set without
    // sync-disabled.txt switches sync back on.
    EXPECT_FALSE(isSyncDisabled());

    test::writeFile(configuration / "active.txt", "config-gone");
    EXPECT_TRUE(isSyncDisabled());  // a broken pointer switches sync off
}

TEST_F(ConfigurationSets, EveryFileIsOnDiskBeforeItsNameAndEveryNameBeforeThePointerToIt) {
    // This first commit runs before the recorder exists, so the recorded one is a later
    // installation and its flushes do not include a snapshot of loose documents.
    commitConfigurationSet(paths, validMap(), false);
    test::FailingWriter disk;
    commitConfigurationSet(paths, validMap(), false);
    const auto flushes = disk.flushes();
    // Matches a flush by kind, by parent folder and by the start of the name, since the rest of a
    // temporary name is not known in advance. rfind with position 0 tests for a prefix.
    const auto inConfiguration = [&](const test::FailingWriter::Flush& flush, FlushTarget kind, const char* prefix) {
        return flush.kind == kind && flush.target.parent_path() == configuration &&
               flush.target.filename().string().rfind(prefix, 0) == 0;
    };
    // The staged files, then their folder; then each pointer file by way of
    // a flushed sibling and the folder, the first of which also holds the
    // set's new name before the second may point at it.
    ASSERT_GE(flushes.size(), 6u);
    // The end of the sequence is fixed, so it is indexed from the back: n-5 staging folder, n-4
    // previous- file, n-3 configuration folder, n-2 active- file, n-1 configuration folder. How
    // many files are staged before that does not matter.
    const std::size_t n = flushes.size();
    const fs::path staging = flushes[n - 5].target;
    EXPECT_EQ(flushes[n - 5].kind, FlushTarget::Folder);
    EXPECT_EQ(staging.parent_path(), configuration);
    EXPECT_EQ(staging.filename().string().rfind("stage-", 0), 0u) << staging;
    EXPECT_TRUE(inConfiguration(flushes[n - 4], FlushTarget::File, "previous-")) << flushes[n - 4].target;
    EXPECT_EQ(flushes[n - 3], (test::FailingWriter::Flush{FlushTarget::Folder, configuration}));
    EXPECT_TRUE(inConfiguration(flushes[n - 2], FlushTarget::File, "active-")) << flushes[n - 2].target;
    EXPECT_EQ(flushes[n - 1], (test::FailingWriter::Flush{FlushTarget::Folder, configuration}));
    std::set<std::string> staged;
    // Covers everything before those last five flushes. Writing i + 5 < n avoids a subtraction on
    // an unsigned size; with n = 6 just index 0 is visited.
    for (std::size_t i = 0; i + 5 < n; ++i) {
        if (flushes[i].kind == FlushTarget::File && flushes[i].target.parent_path() == staging) {
            staged.insert(flushes[i].target.filename().string());
        }
    }
    // The staging folder has been renamed by now, so file names are compared rather than paths. A
    // stored file that was not flushed would be absent from the first set.
    std::set<std::string> stored;
    for (const std::string& name : test::folderEntries(activeSet())) stored.insert(name);
    EXPECT_EQ(staged, stored) << "every file of the set";
}

TEST_F(ConfigurationSets, AFailedCommitChangesNothing) {
    commitConfigurationSet(paths, validMap(), false);
    const auto before = tree(configuration);
    // Each case starts from a fresh valid map and applies one edit, so the expected message can be
    // due to that edit alone.
    const auto change = [&](auto edit) {
        FileMap files = validMap();
        edit(files);
        return files;
    };
    const struct {
        const char* label;
        FileMap files;
        const char* expected;
    } cases[] = {
        {"missing document", change([](FileMap& f) { f.erase("Weather.xml"); }),
         "Missing configuration file: Weather.xml"},
        {"manifest in a set", change([](FileMap& f) { f["manifest.xml"] = "<x/>"; }), "Unexpected configuration file."},
        {"unknown name", change([](FileMap& f) { f["notes.txt"] = "x"; }), "Unexpected configuration file."},
        {"sync policy with CR LF", change([](FileMap& f) { f["sync-disabled.txt"] = "1\r\n"; }),
         "Invalid sync policy."},
        {"sync.ini with a comment",
         change([](FileMap& f) { f["sync.ini"] = "; server\nEndpoint=https://h\nApiKey=" + kKey; }),
         "Sync configuration must contain Endpoint and ApiKey exactly once."},
        {"broken export definition",
         change([](FileMap& f) { f["AccessExportFields.xml"] = "<Export format=\"excel\"/>"; }),
         "Export XML format does not match the selected export."},
        {"broken weather", change([](FileMap& f) { f["Weather.xml"] = "<Weather version=\"1\"/>"; }),
         "At least one weather choice is required."},
    };
    // Each message is checked together with the complete tree, which would reveal a staging
    // folder, a changed pointer or an altered file. The cases can share one starting state because
    // none of them may change it.
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { commitConfigurationSet(paths, c.files, true); }), c.expected) << c.label;
        EXPECT_EQ(tree(configuration), before) << c.label;
    }
}

// A disk that fills up or fails while a set is committed: the set in use
// stays active and whole, no staging folder, temporary pointer or set that
// no pointer names stays behind; only a failed flush of the folder after the
// last move leaves the new set active (and whole).
TEST_F(ConfigurationSets, AFullOrFailingDiskKeepsTheActiveSetAndLeavesNothingBehind) {
    commitConfigurationSet(paths, validMap(), false);
    commitConfigurationSet(paths, validMap(), false);
    // This counting run is a real commit and adds a set of its own. Its count determines the
    // failures that are then tried one after another.
    const test::WriteCount count = test::countWrites([&] { commitConfigurationSet(paths, validMap(), false); });
    for (const test::DiskFailure& failure : test::diskFailures(count)) {
        SCOPED_TRACE(testing::PrintToString(failure));
        // Read again in each round, because the round with a failed last flush does move the
        // pointer and adds a set.
        const std::string active = activeName();
        const std::vector<std::string> sets = setFolders(configuration);
        {
            // The block ends the simulated failure before the checks, so they and the next round
            // work with a normal disk.
            const auto disk = failure.writer();
            EXPECT_THAT([&] { commitConfigurationSet(paths, validMap(), false); },
                        test::ThrowsWithText(::testing::AnyOf(
                            "Cannot write configuration.", "Cannot flush output file.", "Cannot write settings.xml.")));
        }
        EXPECT_NO_THROW(validateConfigurationDirectory(activeSet()));
        std::vector<std::string> after = setFolders(configuration);
        // When the last flush fails, active.txt has already been moved. The new set is then taken
        // out of the list, so what remains can be compared with the sets from before.
        if (failure.lastFlush) {
            EXPECT_NE(activeName(), active);
            std::erase(after, activeName());
        } else {
            EXPECT_EQ(activeName(), active);
        }
        EXPECT_EQ(after, sets);
        // Whatever step failed, previous.txt has to name a folder that exists; otherwise there
        // would be no set to go back to.
        EXPECT_TRUE(fs::is_directory(configuration / test::readFile(configuration / "previous.txt")));
        for (const std::string& name : test::folderEntries(configuration)) {
            EXPECT_TRUE(name == "active.txt" || name == "previous.txt" || isSetName(name)) << name;
        }
    }

    // The first installation also keeps the documents in use as a set.
    fs::remove_all(configuration);
    const test::WriteCount first = test::countWrites([&] { commitConfigurationSet(paths, validMap(), false); });
    for (const test::DiskFailure& failure : test::diskFailures(first)) {
        SCOPED_TRACE(testing::PrintToString(failure) + ", first installation");
        // Each round starts from nothing, or a set left by the round before would turn this into a
        // later installation.
        fs::remove_all(configuration);
        {
            const auto disk = failure.writer();
            EXPECT_ANY_THROW(commitConfigurationSet(paths, validMap(), false));
        }
        if (failure.lastFlush) {
            EXPECT_NO_THROW(validateConfigurationDirectory(activeSet()));
            // The two sets are the snapshot of the loose documents and the new one.
            EXPECT_EQ(setFolders(configuration).size(), 2u);
        } else {
            EXPECT_FALSE(fs::exists(configuration / "active.txt"));
            // Nothing but, once it was written whole, the pointer to the
            // documents that were in use and their set.
            const fs::path pointer = configuration / "previous.txt";
            // Empty when there is no pointer. The loop below then accepts no set folder at all,
            // because an entry's name cannot equal an empty string.
            const std::string kept = fs::exists(pointer) ? test::readFile(pointer) : "";
            if (!kept.empty()) EXPECT_NO_THROW(validateConfigurationDirectory(configuration / kept));
            for (const std::string& name : test::folderEntries(configuration)) {
                EXPECT_TRUE(name == "previous.txt" || name == kept) << name;
            }
        }
    }
}

TEST_F(ConfigurationSets, AFailedFirstInstallationLeavesNoSet) {
    FileMap files = validMap();
    // Applying the set's settings was asked for with true, so leaving settings.xml out of the map
    // is an error here.
    files.erase("settings.xml");
    EXPECT_THAT([&] { commitConfigurationSet(paths, files, true); },
                test::ThrowsWithText("Missing configuration file: settings.xml"));
    EXPECT_FALSE(fs::exists(configuration / "active.txt"));
    // setFolders lists the folder without testing for it first, so this also needs configuration
    // to exist after the failure.
    EXPECT_TRUE(setFolders(configuration).empty());
}

TEST_F(ConfigurationSets, ACommitWhileAnotherHoldsTheLockTouchesNothing) {
    commitConfigurationSet(paths, validMap(), false);
    const auto before = tree(configuration);
    test::LockHoldingChild other([] { return std::make_shared<ConfigurationLock>(); });
    EXPECT_THAT([&] { commitConfigurationSet(paths, validMap(), false); },
                test::ThrowsWithText("Another configuration operation is active."));
    // Compared while the other process still holds the lock: the refused attempt must not even
    // have left a staging folder.
    EXPECT_EQ(tree(configuration), before);
    other.release();
    EXPECT_EQ(messageOf([&] { commitConfigurationSet(paths, validMap(), false); }), "(no exception)");
}

TEST_F(ConfigurationSets, ProcessesCommittingAtOnce) {
    commitConfigurationSet(paths, validMap(), false);
    // The commit above was a first installation, so this is 2: the snapshot and the first set.
    // With 3 successful children the final count has to be 5.
    const std::size_t setsBefore = setFolders(configuration).size();
    constexpr int kProcesses = 6;
    // Serves as a starting gate: nothing is written to it, and the children wait in read until the
    // last write end is closed.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<std::pair<pid_t, int>> children;  // pid and the read end of its report
    for (int i = 0; i < kProcesses; ++i) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child inherited a copy of the write end and has to close it, or its own read would
        // wait for an end of file that cannot come.
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            (void)!::read(start[0], &go, 1);  // all start together
            // The outcome goes through the pipe because memory is not shared after fork. The child
            // then leaves by _exit, so it runs none of the destructors or test reporting that
            // belong to the parent.
            const std::string outcome = messageOf([&] { commitConfigurationSet(paths, validMap(), false); });
            (void)!::write(report[1], outcome.data(), outcome.size());
            ::_exit(0);
        }
        ::close(report[1]);
        // The parent has closed its own write end of this pipe, so reading the report ends once
        // the child exits.
        children.emplace_back(child, report[0]);
    }
    ::close(start[0]);
    ::close(start[1]);  // end of file: every child goes
    int committed = 0;
    for (const auto& [pid, fd] : children) {
        // The report is read to the end before the child is waited for, so a child blocked on a
        // full pipe could not hold up both sides.
        std::string outcome;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) outcome.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (outcome == "(no exception)")
            ++committed;
        else
            EXPECT_EQ(outcome, "Another configuration operation is active.");
    }
    // More than one may succeed, since a child that arrives after another has finished finds the
    // lock free. The rest have to be refused with the lock message.
    EXPECT_GE(committed, 1);
    // Every success left one set, the pointer names one of them, and nothing half-done remains.
    EXPECT_EQ(setFolders(configuration).size(), setsBefore + static_cast<std::size_t>(committed));
    EXPECT_TRUE(fs::is_directory(activeSet()));
    EXPECT_TRUE(fs::is_directory(configuration / test::readFile(configuration / "previous.txt")));
    for (const std::string& name : setFolders(configuration)) EXPECT_TRUE(isSetName(name)) << name;
}

TEST_F(ConfigurationSets, WriteStagedFilesStopsAtAnUnexpectedName) {
    test::TempDir folder;
    // Upper-case letters sort before lower-case ones, so the order is Customers.xml, Weather.xml,
    // manifest.xml, sync.ini. The manifest stops the writing after two files.
    const FileMap files{{"Customers.xml", "c"}, {"Weather.xml", "w"}, {"manifest.xml", "m"}, {"sync.ini", "s"}};
    EXPECT_THAT([&] { writeStagedFiles(folder.path(), files); },
                test::ThrowsWithText("Unexpected configuration file."));
    // Names are checked as the files are written, not all beforehand: earlier files stay in the
    // folder and sync.ini is not reached. Removing them is left to the caller.
    EXPECT_EQ(readFolder(folder.path()), (FileMap{{"Customers.xml", "c"}, {"Weather.xml", "w"}}));
    EXPECT_EQ(modeOf(folder / "Customers.xml"), 0600u);
}

TEST_F(ConfigurationSets, ArchivesAreInstalledAsSets) {
    test::TempDir work;
    FileMap files = validMap();
    // A port and a trailing slash are added to the endpoint, so the check of port 8443 below shows
    // that it survives both the archive and the commit.
    files["sync.ini"] = "Endpoint=https://server.example.org:8443/\nApiKey=" + kKey + "\n";
    for (const auto& [name, bytes] : files) test::writeFile(work / "set" / name, bytes);
    test::copyValidSet(work / "plain");
    // The two archives differ in whether they hold a sync.ini, which is what includesSync has to
    // report.
    test::makeArchives({{work / "VESK.cfg", work / "set", {}}, {work / "plain.cfg", work / "plain", {}}});

    const ConfigurationArchive read = readConfigurationArchive(work / "VESK.cfg");
    EXPECT_TRUE(read.includesSync);
    EXPECT_EQ(read.files, files);
    // The map read from the archive goes unchanged into the commit, which joins both halves of an
    // installation.
    commitConfigurationSet(paths, read.files, true);
    EXPECT_EQ(readFolder(activeSet()).at("sync.ini"), files.at("sync.ini"));
    EXPECT_EQ(loadSyncSettings(resolveConfigurationFile(data / "sync.ini")).port, 8443);

    EXPECT_FALSE(readConfigurationArchive(work / "plain.cfg").includesSync);
}

}  // namespace
