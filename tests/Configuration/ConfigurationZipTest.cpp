#include "Configuration/ConfigurationArchive.h"

#include "ArchiveFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include "support/Messages.h"

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

constexpr std::size_t kEntryLimit = 12'582'912;

TEST(ConfigurationZip, ReadsTheGeneratedArchiveThatZipToolsAccept) {
    test::TempDir dir;
    test::copyValidSet(dir / "set");
    const fs::path archive = test::makeArchive(dir / "VESK.cfg", dir / "set");
    EXPECT_EQ(test::runCommand("unzip -tq '" + archive.string() + "' >/dev/null"), 0);
    EXPECT_EQ(test::runCommand("zipinfo '" + archive.string() + "' >/dev/null"), 0);

    const FileMap files = readConfigurationZip(test::readFile(archive));
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.begin()->first, "AccessExportFields.xml");  // byte order: upper case first
    EXPECT_EQ(files.rbegin()->first, "settings.xml");
    for (const auto& [name, bytes] : files) {
        if (name != "manifest.xml") {
            EXPECT_EQ(bytes, test::readFile(dir / "set" / name)) << name;
        }
    }
    EXPECT_NE(files.at("manifest.xml").find("<VeskConfiguration version=\"1\">"), std::string::npos);
}

TEST(ConfigurationZip, AcceptsAnEntryOfExactlyTheLimit) {
    test::TempDir dir;
    test::copyValidSet(dir / "set");
    test::writeFile(dir / "set" / "Customers.xml", std::string(kEntryLimit, 'x'));
    const FileMap files = readConfigurationZip(test::readFile(test::makeArchive(dir / "a.cfg", dir / "set")));
    EXPECT_EQ(files.at("Customers.xml").size(), kEntryLimit);
}

struct RefusalCase {
    const char* label;
    std::function<void(const fs::path& set)> editSet;  // change the documents
    std::vector<std::string> options;                  // generator options
    std::function<void(test::ZipBytes&)> bend;         // change bytes afterwards
    const char* expected;
};

TEST(ConfigurationZip, RefusesEveryDeparture) {
    const auto none = [](const fs::path&) {};
    const auto keep = [](test::ZipBytes&) {};
    const auto swapName = [](const char* from, const char* to) {
        return std::vector<std::string>{"--rename", std::string(from) + "=" + to};
    };
    const RefusalCase cases[] = {
        {"flipped byte in an entry",
         none,
         {},
         [](test::ZipBytes& z) {
             const std::size_t local = z.localHeader("Weather.xml");
             z.bytes[local + 30 + 11 + 5] ^= 0x01;
         },
         "Configuration checksum failed."},
        {"archive comment", none, {"--comment", "x"}, keep, "Select a VESK-generated configuration archive."},
        {"file cut short",
         none,
         {},
         [](test::ZipBytes& z) { z.bytes.resize(z.bytes.size() - 7); },
         "Select a VESK-generated configuration archive."},
        {"shorter than an end record",
         none,
         {},
         [](test::ZipBytes& z) { z.bytes.resize(21); },
         "Invalid VESK.cfg size."},
        {"second disk",
         none,
         {},
         [](test::ZipBytes& z) { z.put(z.endRecord() + 4, 2, 1); },
         "Select a VESK-generated configuration archive."},
        {"deflated entry", none, {"--deflate", "Customers.xml"}, keep, "Unsupported ZIP entry."},
        {"extra field", none, {"--extra", "Customers.xml"}, keep, "Unsupported ZIP entry."},
        {"data descriptor flag",
         none,
         {},
         [](test::ZipBytes& z) { z.put(z.centralRecord("Weather.xml") + 8, 2, 0x08); },
         "Unsupported ZIP entry."},
        {"external attributes",
         none,
         {},
         [](test::ZipBytes& z) { z.put(z.centralRecord("Weather.xml") + 38, 4, 0x81800000u); },
         "Unsupported ZIP entry."},
        {"nine entries",
         [](const fs::path& s) { fs::remove(s / "Weather.xml"); },
         {},
         keep,
         "Invalid configuration directory."},
        {"fourteen entries",
         [](const fs::path& s) {
             for (const char* name : {"sync.ini", "sync-disabled.txt", "company-logo.png", "extension-fields.tsv"}) {
                 test::writeFile(s / name, "x");
             }
         },
         {},
         keep,
         "Invalid configuration directory."},
        {"record counts disagree",
         none,
         {},
         [](test::ZipBytes& z) { z.put(z.endRecord() + 8, 2, 11); },
         "Invalid configuration directory."},
        {"name in another case", none, swapName("settings.xml", "Settings.xml"), keep,
         "Unexpected or duplicate configuration filename."},
        {"parent folder in the name", none, swapName("settings.xml", "../settings.xml"), keep,
         "Unexpected or duplicate configuration filename."},
        {"absolute name", none, swapName("Weather.xml", "/Weather.xml"), keep,
         "Unexpected or duplicate configuration filename."},
        {"folder in the name", none, swapName("settings.xml", "docs/settings.xml"), keep,
         "Unexpected or duplicate configuration filename."},
        {"repeated name", none, swapName("Weather.xml", "Customers.xml"), keep,
         "Unexpected or duplicate configuration filename."},
        {"entry over the limit",
         [](const fs::path& s) { test::writeFile(s / "Customers.xml", std::string(kEntryLimit + 1, 'x')); },
         {},
         keep,
         "Invalid configuration entry size."},
        {"name over 64 bytes", none, swapName("Weather.xml", std::string(65, 'W').c_str()), keep,
         "Invalid configuration entry size."},
        {"compressed size differs",
         none,
         {},
         [](test::ZipBytes& z) {
             const std::size_t c = z.centralRecord("Weather.xml");
             z.put(c + 20, 4, z.get(c + 20, 4) - 1);
         },
         "Invalid configuration entry size."},
        {"local CRC differs",
         none,
         {},
         [](test::ZipBytes& z) {
             const std::size_t l = z.localHeader("Weather.xml");
             z.put(l + 14, 4, z.get(l + 14, 4) ^ 1);
         },
         "ZIP directory does not match file entries."},
        {"local name differs",
         none,
         {},
         [](test::ZipBytes& z) { z.bytes[z.localHeader("Weather.xml") + 30] = 'w'; },
         "ZIP directory does not match file entries."},
        {"local header misplaced",
         none,
         {},
         [](test::ZipBytes& z) {
             const std::size_t c = z.centralRecord("Weather.xml");
             z.put(c + 42, 4, z.get(c + 42, 4) + 1);
         },
         "ZIP directory does not match file entries."},
        {"directory ends early",
         none,
         {},
         [](test::ZipBytes& z) {
             // Keep the first central record only, under an end record that
             // still counts ten: the second record would lie past the end.
             const std::size_t first = z.directoryOffset();
             const std::size_t length = 46 + z.get(first + 28, 2);
             std::string end = z.bytes.substr(z.endRecord());
             z.bytes.resize(first + length);
             z.bytes += end;
             z.put(z.endRecord() + 12, 4, static_cast<std::uint32_t>(length));
         },
         "Truncated VESK.cfg archive."},
        {"gap before the directory",
         none,
         {},
         [](test::ZipBytes& z) {
             const std::size_t directory = z.directoryOffset();
             z.bytes.insert(directory, "GAP");
             z.put(z.endRecord() + 16, 4, static_cast<std::uint32_t>(directory + 3));
         },
         "Unexpected archive data."},
        {"two entries share one local header",
         none,
         {},
         [](test::ZipBytes& z) {
             // The second central record points at the first entry's bytes.
             const std::size_t first = z.directoryOffset();
             const std::size_t second = first + 46 + z.get(first + 28, 2);
             z.put(second + 42, 4, z.get(first + 42, 4));
         },
         "ZIP directory does not match file entries."},
        {"entry bomb: 20 MiB deflated to a few KiB",
         [](const fs::path& s) { test::writeFile(s / "Customers.xml", std::string(20 << 20, ' ')); },
         {"--deflate", "Customers.xml"},
         keep,
         "Unsupported ZIP entry."},
        {"sizes that claim 4 GiB",
         none,
         {},
         [](test::ZipBytes& z) {
             const std::size_t c = z.centralRecord("Weather.xml");
             const std::size_t l = z.localHeader("Weather.xml");
             for (const std::size_t at : {c + 20, c + 24, l + 18, l + 22}) z.put(at, 4, 0xFFFFFFFFu);
         },
         "Invalid configuration entry size."},
        {"entry runs into the directory",
         none,
         {},
         [](test::ZipBytes& z) {
             // The last entry claims one byte more, in both of its records.
             const std::size_t c = z.centralRecord("settings.xml");
             const std::size_t l = z.localHeader("settings.xml");
             const std::uint32_t size = z.get(c + 24, 4) + 1;
             for (const std::size_t at : {c + 20, c + 24}) z.put(at, 4, size);
             for (const std::size_t at : {l + 18, l + 22}) z.put(at, 4, size);
         },
         "Configuration exceeds size limit."},
    };
    test::TempDir dir;
    std::vector<test::ArchiveJob> jobs;
    for (const RefusalCase& c : cases) {
        const fs::path set = dir / c.label;
        test::copyValidSet(set);
        c.editSet(set);
        jobs.push_back({dir / (std::string(c.label) + ".cfg"), set, c.options});
    }
    test::makeArchives(jobs);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        test::ZipBytes zip{test::readFile(jobs[i].output)};
        cases[i].bend(zip);
        EXPECT_EQ(messageOf([&] { readConfigurationZip(zip.bytes); }), cases[i].expected) << cases[i].label;
    }
}

TEST(ConfigurationManifest, VerifiesVersionNamesAndDigests) {
    std::map<std::string, std::string> digests;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string_view name : kConfigurationFiles) {
        const std::string digest(64, static_cast<char>('a' + digests.size() % 6));
        digests.emplace(name, digest);
        pairs.emplace_back(name, digest);
    }
    EXPECT_NO_THROW(verifyManifest("1", pairs, digests));

    const auto with = [&](auto change) {
        auto p = pairs;
        change(p);
        return p;
    };
    const struct {
        const char* label;
        std::string version;
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* expected;
    } cases[] = {
        {"version 1.0", "1.0", pairs, "Unsupported configuration manifest."},
        {"one pair short", "1", with([](auto& p) { p.pop_back(); }), "Unsupported configuration manifest."},
        {"upper-case digest", "1", with([](auto& p) {
             for (char& ch : p[0].second) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         }),
         "Configuration manifest verification failed."},
        {"wrong digest", "1", with([](auto& p) { p[2].second[0] = '0'; }),
         "Configuration manifest verification failed."},
        {"one name twice, another omitted", "1", with([](auto& p) { p[1].first = p[0].first; }),
         "Configuration manifest verification failed."},
        {"unknown name", "1", with([](auto& p) { p[3].first = "Other.xml"; }),
         "Configuration manifest verification failed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] { verifyManifest(c.version, c.pairs, digests); }), c.expected) << c.label;
    }

    // Ten entries, Weather.xml absent, sync.ini in its place.
    auto noWeather = digests;
    noWeather.erase("Weather.xml");
    noWeather.emplace("sync.ini", std::string(64, 'f'));
    std::vector<std::pair<std::string, std::string>> listed(noWeather.begin(), noWeather.end());
    EXPECT_THAT([&] { verifyManifest("1", listed, noWeather); },
                test::ThrowsWithText("Missing configuration file: Weather.xml"));
}

}  // namespace
