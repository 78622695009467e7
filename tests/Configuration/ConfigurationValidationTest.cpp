#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationValidation.h"

#include "ArchiveFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <optional>
#include "support/Messages.h"

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

const std::string kKey(64, 'b');

void writeImage(const fs::path& path, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format));
}

const std::string kBrandingWithLogo = R"(<CompanyBranding version="1">
  <Name>Field Test Company</Name>
  <Logo>company-logo.png</Logo>
  <Enabled>true</Enabled>
</CompanyBranding>
)";

TEST(ConfigurationValidation, EachDocumentMustLoad) {
    const struct {
        const char* label;
        std::function<void(const fs::path&)> edit;
        const char* expected;  // null: passes
    } table[] = {
        {"the valid set", [](const fs::path&) {}, nullptr},
        {"missing document", [](const fs::path& s) { fs::remove(s / "TreatBrands.xml"); },
         "Missing configuration file: TreatBrands.xml"},
        {"folder in a document's place",
         [](const fs::path& s) {
             fs::remove(s / "settings.xml");
             fs::create_directory(s / "settings.xml");
         },
         "Missing configuration file: settings.xml"},
        {"customers", [](const fs::path& s) { test::writeFile(s / "Customers.xml", "<Customers version=\"1\"/>"); },
         "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes."},
        {"species read as a catalogue of its own",
         [](const fs::path& s) {
             fs::copy_file(s / "TreatBrands.xml", s / "SpeciesBrands.xml", fs::copy_options::overwrite_existing);
         },
         "Cannot load SpeciesBrands.xml. Check XML syntax, unique codes, names, and file permissions."},
        {"comment code without id",
         [](const fs::path& s) {
             test::writeFile(s / "comment-abbrv.xml", "<PoleInspectionCodes><Code>x</Code></PoleInspectionCodes>");
         },
         "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax."},
        {"comment code repeated with the same definition",
         [](const fs::path& s) {
             test::writeFile(
                 s / "comment-abbrv.xml",
                 "<PoleInspectionCodes><Code id=\"WP\">x</Code><Code id=\"WP\">x</Code></PoleInspectionCodes>");
         },
         "Comment abbreviation codes must be unique."},
        {"settings",
         [](const fs::path& s) { test::writeFile(s / "settings.xml", "<Settings><Mode>Phone</Mode></Settings>"); },
         "Mode must be Handheld, Tablet or Desktop."},
        {"Excel definition read for Excel only",
         [](const fs::path& s) {
             test::writeFile(s / "ExcelExportFields.xml",
                             "<Export format=\"excel\"><Field source=\"image_1\" name=\"P\"/></Export>");
         },
         "Excel export does not support image fields."},
        {"branding",
         [](const fs::path& s) { test::writeFile(s / "CompanyBranding.xml", "<CompanyBranding version=\"2\"/>"); },
         "Unsupported CompanyBranding.xml."},
        {"logo named but absent",
         [](const fs::path& s) { test::writeFile(s / "CompanyBranding.xml", kBrandingWithLogo); },
         "Missing or oversized company logo."},
        {"logo over 12 MiB",
         [](const fs::path& s) {
             test::writeFile(s / "CompanyBranding.xml", kBrandingWithLogo);
             test::writeFile(s / "company-logo.png", std::string(12'582'913, 'x'));
         },
         "Missing or oversized company logo."},
        {"logo that is no picture",
         [](const fs::path& s) {
             test::writeFile(s / "CompanyBranding.xml", kBrandingWithLogo);
             test::writeFile(s / "company-logo.png", "not a picture");
         },
         "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
        {"logo 8001 pixels wide",
         [](const fs::path& s) {
             test::writeFile(s / "CompanyBranding.xml", kBrandingWithLogo);
             writeImage(s / "company-logo.png", 8001, 1, "PNG");
         },
         "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
        {"logo 8000 pixels high",
         [](const fs::path& s) {
             test::writeFile(s / "CompanyBranding.xml", kBrandingWithLogo);
             writeImage(s / "company-logo.png", 2, 8000, "PNG");
         },
         nullptr},
        {"JPEG logo under the PNG name",
         [](const fs::path& s) {
             test::writeFile(s / "CompanyBranding.xml", kBrandingWithLogo);
             writeImage(s / "company-logo.png", 40, 20, "JPEG");
         },
         nullptr},
        {"custom field layout of another version",
         [](const fs::path& s) { test::writeFile(s / "extension-fields.tsv", "VESK-EXT-2\n"); },
         "Invalid custom field layout version."},
        {"empty custom field layout",
         [](const fs::path& s) { test::writeFile(s / "extension-fields.tsv", "VESK-EXT-1"); }, nullptr},
        {"sync policy", [](const fs::path& s) { test::writeFile(s / "sync-disabled.txt", "1\n"); }, nullptr},
        {"sync policy without line feed", [](const fs::path& s) { test::writeFile(s / "sync-disabled.txt", "1"); },
         "Invalid sync policy."},
        {"sync policy with CR LF", [](const fs::path& s) { test::writeFile(s / "sync-disabled.txt", "1\r\n"); },
         "Invalid sync policy."},
        {"sync policy as a folder", [](const fs::path& s) { fs::create_directory(s / "sync-disabled.txt"); },
         "Invalid sync policy."},
        {"sync.ini", [](const fs::path& s) { test::writeFile(s / "sync.ini", "Endpoint=https://h/\nApiKey=" + kKey); },
         nullptr},
        {"sync.ini with a section",
         [](const fs::path& s) { test::writeFile(s / "sync.ini", "[s]\nEndpoint=https://h/\nApiKey=" + kKey); },
         "Sync configuration must contain Endpoint and ApiKey exactly once."},
        {"sync.ini over plain http",
         [](const fs::path& s) { test::writeFile(s / "sync.ini", "Endpoint=http://h/\nApiKey=" + kKey); },
         "Sync requires a plain HTTPS endpoint without credentials or query parameters."},
    };
    for (const auto& c : table) {
        test::TempDir dir;
        test::copyValidSet(dir.path());
        c.edit(dir.path());
        EXPECT_EQ(messageOf([&] { validateConfigurationDirectory(dir.path()); }),
                  c.expected ? c.expected : "(no exception)")
            << c.label;
    }
}

// Archive checks past the ZIP layer; the private temporary folder is gone
// after each, whatever the outcome.
TEST(ConfigurationArchiveReader, ManifestAndTrialValidation) {
    const auto manifest = [](const std::string& body) {
        return [body](const fs::path& s) { test::writeFile(s / "manifest.xml", body); };
    };
    const auto none = [](const fs::path&) {};
    const struct {
        const char* label;
        std::function<void(const fs::path&)> edit;
        std::vector<std::string> options;
        const char* expected;
    } cases[] = {
        {"valid", none, {}, "(no exception)"},
        {"no manifest",
         [](const fs::path& s) { test::writeFile(s / "sync.ini", "x"); },
         {"--no-manifest"},
         "Configuration manifest is missing."},
        {"upper-case digests", none, {"--manifest-upper"}, "Configuration manifest verification failed."},
        {"manifest with another root",
         manifest("<Configuration version=\"1\"/>"),
         {},
         "Unsupported configuration manifest."},
        {"manifest version 2",
         manifest("<VeskConfiguration version=\"2\"/>"),
         {},
         "Unsupported configuration manifest."},
        {"manifest counting too few",
         manifest("<VeskConfiguration version=\"1\"><File name=\"Weather.xml\" sha256=\"0\"/></VeskConfiguration>"),
         {},
         "Unsupported configuration manifest."},
        {"manifest child with a third attribute",
         manifest("<VeskConfiguration version=\"1\">" +
                  [] {
                      std::string files;
                      for (int i = 0; i < 9; ++i) files += "<File name=\"x\" sha256=\"y\" size=\"1\"/>";
                      return files;
                  }() +
                  "</VeskConfiguration>"),
         {},
         "Configuration manifest verification failed."},
        {"manifest that is no XML", manifest("<VeskConfiguration"), {}, "Invalid or unreadable configuration XML."},
        {"ten entries without Weather.xml",
         [](const fs::path& s) {
             fs::remove(s / "Weather.xml");
             test::writeFile(s / "sync.ini", "Endpoint=https://h/\nApiKey=" + kKey);
         },
         {},
         "Missing configuration file: Weather.xml"},
        {"a document that does not load",
         [](const fs::path& s) { test::writeFile(s / "Weather.xml", "<Weather version=\"1\"/>"); },
         {},
         "At least one weather choice is required."},
    };
    test::TempDir work;
    std::vector<test::ArchiveJob> jobs;
    for (const auto& c : cases) {
        const fs::path set = work / c.label;
        test::copyValidSet(set);
        c.edit(set);
        jobs.push_back({work / (std::string(c.label) + ".cfg"), set, c.options});
    }
    test::makeArchives(jobs);

    test::TempDir temporary;
    const char* oldTmp = std::getenv("TMPDIR");
    const std::optional<std::string> savedTmp = oldTmp ? std::optional<std::string>(oldTmp) : std::nullopt;
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(messageOf([&] { readConfigurationArchive(jobs[i].output); }), cases[i].expected) << cases[i].label;
        EXPECT_TRUE(fs::is_empty(temporary.path())) << cases[i].label;
    }

    if (savedTmp)
        ::setenv("TMPDIR", savedTmp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
