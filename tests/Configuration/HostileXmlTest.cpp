/*
 * Runs a table of document builders against a table of XML readers and compares the message that
 * each pair ends with. A builder starts from the reader's own valid parts, so a refusal comes from
 * the hostile part and not from a wrong root or body. Expected sentences are matched to readers by
 * position, so adding or moving a reader means changing the list of each case.
 */
#include "Configuration/BrandCatalogs.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Customers.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/WeatherChoices.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Every reader of a deployment's XML documents, fed the same hostile
// documents: each must refuse (or read) them with its own sentence, without
// expanding an entity, exhausting the stack or memory.

namespace pole {
namespace {

using test::TempDir;
using test::writeFile;

// One reader: its file name, a valid document (root start tag without its
// ">", body, root name) and the call.
struct Reader {
    const char* file;
    std::string rootStart;
    std::string body;
    std::string rootName;
    // The reader's result is dropped by the lambdas; the test looks only at whether the call
    // throws and with what message.
    std::function<void(const std::filesystem::path&)> read;
};

// The extra attribute must bring its own leading blank, since it is joined straight to the start
// tag. The inner part comes before the valid body, so a reader meets it first.
std::string document(const Reader& reader, const std::string& extraAttribute, const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + reader.rootStart + extraAttribute + ">" + inner +
           reader.body + "</" + reader.rootName + ">\n";
}

// Entities that would expand to ten million bytes.
std::string entityBomb(const Reader& reader) {
    std::string declarations = "<!ENTITY a0 \"aaaaaaaaaa\">";
    // Each level refers ten times to the one below: a0 has 10 bytes, a1 would have 100, and a6
    // would reach 10,000,000 from a declaration of a few hundred bytes.
    for (int level = 1; level <= 6; ++level) {
        declarations += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) declarations += "&a" + std::to_string(level - 1) + ";";
        declarations += "\">";
    }
    const std::string xml = document(reader, "", "&a6;");
    // The search starts at 1 to pass the opening bracket of the XML declaration at 0, so it finds
    // the root. The DOCTYPE must stand between the two to keep the document well formed.
    const std::size_t root = xml.find('<', 1);
    return xml.substr(0, root) + "<!DOCTYPE " + reader.rootName + " [" + declarations + "]>" + xml.substr(root);
}

// The tags are balanced, so the document is well formed and the refusal is due to the nested
// elements, not to a syntax error. Code that recursed once per element would go 10,000 calls deep.
std::string deepNesting(const Reader& reader) {
    std::string inner;
    for (int i = 0; i < 10'000; ++i) inner += "<n>";
    for (int i = 0; i < 10'000; ++i) inner += "</n>";
    return document(reader, "", inner);
}

std::string hugeAttribute(const Reader& reader, std::size_t bytes) {
    return document(reader, " note=\"" + std::string(bytes, 'x') + "\"", "");
}

// The file carries the reader's own name, and a new folder for each call keeps one case's document
// away from the next.
std::string outcome(const Reader& reader, const std::string& bytes) {
    TempDir dir;
    const auto path = dir / reader.file;
    writeFile(path, bytes);
    return test::messageOf([&] { reader.read(path); });
}

// This is the text messageOf gives when nothing is thrown, so it stands for a document that was
// read.
const std::string kRead = "(no exception)";
const std::string kSettingsUnreadable = "Cannot read settings.xml. Check its XML syntax and file permissions.";
const std::string kConfigUnreadable = "Invalid or unreadable configuration XML.";
const std::string kSpecies =
    "Cannot load SpeciesBrands.xml. Check XML syntax, unique codes, names, and file permissions.";
const std::string kTreat = "Cannot load TreatBrands.xml. Check XML syntax, unique codes, names, and file permissions.";
const std::string kCodes = "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.";

TEST(HostileXml, EveryReaderRefusesWithItsSentence) {
    const std::vector<Reader> readers{
        {"settings.xml", "<Settings", "<Inspector>A</Inspector>", "Settings",
         [](const auto& path) { loadSettings(path); }},
        {"CompanyBranding.xml", "<CompanyBranding version=\"1\"", "<Name>A</Name>", "CompanyBranding",
         [](const auto& path) { readCompanyBranding(path); }},
        {"Weather.xml", "<Weather version=\"1\"", "<Condition name=\"Fog\"/>", "Weather",
         [](const auto& path) { readWeatherChoices(path); }},
        {"Customers.xml", "<Customers version=\"1\"", "<Customer name=\"A\"/>", "Customers",
         [](const auto& path) { readCustomers(path); }},
        {"SpeciesBrands.xml", "<PoleSpecies", "<Species code=\"SP\" name=\"Pine\"/>", "PoleSpecies",
         [](const auto& path) { loadBrandCatalog(path, "species"); }},
        {"TreatBrands.xml", "<PolePreservatives", "<Preservative code=\"C\" name=\"Creosote\"/>", "PolePreservatives",
         [](const auto& path) { loadBrandCatalog(path, "preservative"); }},
        {"comment-abbrv.xml", "<PoleInspectionCodes", "<Code id=\"A\">x</Code>", "PoleInspectionCodes",
         [](const auto& path) { loadInspectionCodes(path); }},
    };
    // Sentences in the order of the readers above.
    const struct {
        const char* what;
        std::function<std::string(const Reader&)> make;
        // Must hold one entry per reader, as the loop below indexes it by the reader's position
        // without a check.
        std::vector<std::string> sentences;
    } cases[] = {
        {"the valid document",
         [](const Reader& r) { return document(r, "", ""); },
         {kRead, kRead, kRead, kRead, kRead, kRead, kRead}},
        {"a DOCTYPE with nested entities",
         entityBomb,
         {kSettingsUnreadable, kConfigUnreadable, kConfigUnreadable, kCustomersError, kSpecies, kTreat, kCodes}},
        {"10000 levels of elements",
         deepNesting,
         {"Nested settings.xml elements are not supported.", "Nested configuration entries are not supported.",
          "Nested configuration entries are not supported.", kCustomersError, kSpecies, kTreat, kCodes}},
        // Unknown attributes of the root are not looked at; the file's size limit bounds them.
        {"an attribute of 1 MiB",
         [](const Reader& r) { return hugeAttribute(r, 1 << 20); },
         {kRead, kRead, kRead, kRead, kRead, kRead, kRead}},
        // Bytes that are not valid in the document's encoding make it unreadable.
        {"an overlong UTF-8 form",
         [](const Reader& r) { return document(r, " note=\"\xC0\xAF\"", ""); },
         {kSettingsUnreadable, kConfigUnreadable, kConfigUnreadable, kCustomersError, kSpecies, kTreat, kCodes}},
        {"an encoded surrogate",
         [](const Reader& r) { return document(r, "", "<!-- \xED\xA0\x80 -->"); },
         {kSettingsUnreadable, kConfigUnreadable, kConfigUnreadable, kCustomersError, kSpecies, kTreat, kCodes}},
        // Documents saved as "Unicode" by a Windows editor: the declaration still says utf-8.
        {"the valid document in UTF-16",
         [](const Reader& r) { return test::utf16WithBom(document(r, "", "")); },
         {kRead, kRead, kRead, kRead, kRead, kRead, kRead}},
        {"the valid document in big-endian UTF-16",
         [](const Reader& r) {
             // The emoji lies outside the 16-bit range and takes a surrogate pair in UTF-16, so
             // the case checks that a correct pair is accepted in big-endian order.
             return test::utf16WithBom(document(r, "", "<!-- caf\xC3\xA9 \xF0\x9F\x98\x80 -->"), true);
         },
         {kRead, kRead, kRead, kRead, kRead, kRead, kRead}},
        {"an unpaired surrogate in UTF-16",
         [](const Reader& r) {
             std::string bytes = test::utf16WithBom(document(r, "", "<!-- x -->"));
             // In little-endian UTF-16 the comment's " x " is six bytes. The length is given
             // because the literal holds zero bytes, which would otherwise end it early. Adding 2
             // skips the blank and lands on the x, whose two bytes become 3D D8, the unit D83D: a
             // high surrogate followed by a blank instead of its low half.
             const std::size_t x = bytes.find(std::string(" \0x\0 \0", 6)) + 2;
             return bytes.replace(x, 2, std::string("\x3D\xD8", 2));
         },
         {kSettingsUnreadable, kConfigUnreadable, kConfigUnreadable, kCustomersError, kSpecies, kTreat, kCodes}},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < readers.size(); ++i) {
            // Without this trace a failure would show two sentences but not which document and
            // reader they belong to.
            SCOPED_TRACE(std::string(c.what) + " in " + readers[i].file);
            EXPECT_EQ(outcome(readers[i], c.make(readers[i])), c.sentences[i]);
        }
    }
}

}  // namespace
}  // namespace pole
