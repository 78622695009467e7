/*
 * Checks the shared configuration XML reader and the company branding, weather and customer
 * readers, each against a table of documents with the exact sentence expected. errorOf writes a
 * case to a temporary file, runs the given reader and turns a thrown error into text, so an empty
 * string means acceptance. Further tests look at the values read, at missing files and at the node
 * limit. The last ones read the shipped assets and compare them with the built-in defaults, which
 * ties those files to the constants in the code.
 */
#include "Configuration/CompanyBranding.h"
#include "Configuration/ConfigXml.h"
#include "Configuration/Customers.h"
#include "Configuration/WeatherChoices.h"
#include "Core/Inspection.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole {
namespace {

using test::TempDir;
using test::writeFile;

// Writes the document and runs the reader; "" when it succeeds, else its sentence.
std::string errorOf(const std::function<void(const std::filesystem::path&)>& read, const std::string& bytes) {
    // A new folder for each call keeps cases from seeing each other's files. Only
    // std::runtime_error becomes text; an exception of another type escapes and fails the test.
    TempDir dir;
    const auto path = dir / "document.xml";
    writeFile(path, bytes);
    try {
        read(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// An empty error means the reader must accept the document.
struct Case {
    const char* label;
    std::string xml;
    std::string error;
};

// Makes GoogleTest print the label for a failing case; some documents here run to hundreds of
// bytes or hold invalid UTF-8.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Shared by failures to open or parse the file and by documents with a DOCTYPE. Breaches of the
// reader's own structural rules have separate sentences.
const std::string kUnreadable = "Invalid or unreadable configuration XML.";

// ---- readConfigXml --------------------------------------------------------

class ConfigXmlRead : public ::testing::TestWithParam<Case> {};

TEST_P(ConfigXmlRead, AcceptsOrRefusesWithItsSentence) {
    EXPECT_EQ(errorOf([](const auto& p) { readConfigXml(p); }, GetParam().xml), GetParam().error);
}

// a:k and b:k are distinct attributes to XML but share the local name k, so the reader refuses
// them itself; a plain repeat of k is already malformed and gives kUnreadable. After the first
// child only blanks, comments and instructions may follow at root level. In the UTF-8 cases, C3
// needs a continuation byte and 28 is not one, while ED A0 80 encodes the surrogate U+D800.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigXmlRead,
    ::testing::Values(Case{"root and children", "<?xml version=\"1.0\"?>\n<r a=\"1\">\n  <x>1</x>\n  <y/>\n</r>\n", ""},
                      Case{"nested child", "<r><x><y/></x></r>", "Nested configuration entries are not supported."},
                      Case{"same local name under two prefixes",
                           "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><x a:k=\"1\" b:k=\"2\"/></r>",
                           "Duplicate XML attribute."},
                      Case{"plainly repeated attribute", "<r><x k=\"1\" k=\"2\"/></r>", kUnreadable},
                      Case{"text after an empty child", "<r><x/>text</r>", "Unexpected XML text."},
                      Case{"text after a closed child", "<r><x>1</x>text<y/></r>", "Unexpected XML text."},
                      Case{"CDATA after a child", "<r><x/><![CDATA[t]]></r>", "Unexpected XML text."},
                      Case{"blanks between and after children", "<r>\r\n\t<x/>  \n<y>2</y>\n</r>", ""},
                      Case{"comments and instructions", "<!--c--><?pi x?><r><!--c--><x/><?pi y?></r><!--end-->", ""},
                      Case{"document type", "<?xml version=\"1.0\"?><!DOCTYPE r><r/>", kUnreadable},
                      Case{"internal entity",
                           "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"boom\">]><r><x>&e;</x></r>", kUnreadable},
                      Case{"undeclared entity", "<r><x>&e;</x></r>", kUnreadable},
                      Case{"invalid UTF-8", "<r><x>\xC3\x28</x></r>", kUnreadable},
                      Case{"encoded surrogate", "<r><x>\xED\xA0\x80</x></r>", kUnreadable},
                      Case{"empty file", "", kUnreadable}, Case{"unclosed root", "<r><x/>", kUnreadable},
                      Case{"declaration only", "<?xml version=\"1.0\"?>", kUnreadable}));

TEST(ConfigXml, CollectsTextAndAttributes) {
    TempDir dir;
    // Root text comes before the first child, since other text is refused after one. The comment
    // inside it and the CDATA section in the first child check that text pieces are joined.
    writeFile(dir / "d.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root version=\"1\" b=\"2\"> lead <!--c-->in\n"
              "<a k=\"v\"> x &amp; <![CDATA[<y>]]> &#9;</a><b/>\n</root>");
    const ConfigXmlDocument doc = readConfigXml(dir / "d.xml");
    EXPECT_EQ(doc.root.name, "root");
    // The comment leaves no gap, and the line break before the first child is kept. The one after
    // the last child is not added, or the text would end in two.
    EXPECT_EQ(doc.root.text, " lead in\n");
    EXPECT_EQ(doc.root.attributes.size(), 2u);
    EXPECT_EQ(doc.root.attributes.at("version"), "1");
    ASSERT_EQ(doc.children.size(), 2u);
    EXPECT_EQ(doc.children[0].name, "a");
    // Entities and CDATA are decoded and the blanks around them kept. Trimming is not done at this
    // level.
    EXPECT_EQ(doc.children[0].text, " x & <y> \t");
    EXPECT_EQ(doc.children[0].attributes.at("k"), "v");
    EXPECT_EQ(doc.children[1].name, "b");
    EXPECT_EQ(doc.children[1].text, "");
}

// A file that cannot be opened is reported like a malformed one, so callers need no separate
// existence check to get a sentence.
TEST(ConfigXml, AMissingFileIsUnreadable) {
    TempDir dir;
    EXPECT_THAT([&] { readConfigXml(dir / "missing.xml"); },
                test::ThrowsWithText("Invalid or unreadable configuration XML."));
}

// Every node counts: the declaration, the root's start and end tags and the
// children (empty elements, one node each).
TEST(ConfigXml, ReadsExactly30000NodesAndRefusesOneMore) {
    auto document = [](int children) {
        std::string xml = "<?xml version=\"1.0\"?><r>";
        for (int i = 0; i < children; ++i) xml += "<c/>";
        return xml + "</r>";
    };
    const auto read = [](const auto& p) { readConfigXml(p); };
    // The declaration and the root's two tags take 3 nodes, so 29997 children reach exactly 30000.
    // One more child makes 30001 and is refused.
    EXPECT_EQ(errorOf(read, document(30000 - 3)), "");
    EXPECT_EQ(errorOf(read, document(30000 - 2)), "Configuration XML is too large.");
    // Without the declaration one more child fits.
    std::string noDeclaration = "<r>";
    // Here only the root's two tags are counted beside the children: 29998 + 2 = 30000, which is
    // still accepted.
    for (int i = 0; i < 29998; ++i) noDeclaration += "<c/>";
    EXPECT_EQ(errorOf(read, noDeclaration + "</r>"), "");
}

// ---- CompanyBranding.xml --------------------------------------------------

std::string branding(const std::string& children, const std::string& version = "1") {
    // version is spliced in as text so that a case can try another spelling, such as "1.0".
    // children is not escaped and may hold any markup.
    return "<?xml version=\"1.0\"?>\n<CompanyBranding version=\"" + version + "\">" + children + "</CompanyBranding>";
}

class CompanyBrandingRead : public ::testing::TestWithParam<Case> {};

TEST_P(CompanyBrandingRead, AcceptsOrRefusesWithItsSentence) {
    EXPECT_EQ(errorOf([](const auto& p) { readCompanyBranding(p); }, GetParam().xml), GetParam().error);
}

// Covers fields that are known but badly formed: too long, repeated, carrying an attribute, or
// containing a tab or line break. An unknown element name has its own sentence.
const std::string kInvalidInfo = "Invalid company information.";

// Values are compared as exact text: version "1.0" is not "1", and "True" or " true" is not a
// switch. A name is demanded only when the switch is on, so blanks pass with "false". The logo is
// either empty or one of two exact file names, which rules out folders and other letter case.
// Fields may have 256 bytes but not 257, and an extra attribute is refused on a field yet ignored
// on the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyBrandingRead,
    ::testing::Values(
        Case{"version 1.0", branding("", "1.0"), "Unsupported CompanyBranding.xml."},
        Case{"no version", "<CompanyBranding/>", "Unsupported CompanyBranding.xml."},
        Case{"other root", "<Branding version=\"1\"/>", "Unsupported CompanyBranding.xml."},
        Case{"self-closing root", "<CompanyBranding version=\"1\" other=\"x\"/>", ""},
        Case{"switch True", branding("<Enabled>True</Enabled>"), "Invalid branding switch."},
        Case{"switch with blanks", branding("<Enabled> true</Enabled>"), "Invalid branding switch."},
        Case{"switch on, blank name", branding("<Enabled>true</Enabled><Name>   </Name>"), "Enter a company name."},
        Case{"switch on, no name", branding("<Enabled>true</Enabled>"), "Enter a company name."},
        Case{"switch on, name", branding("<Enabled>true</Enabled><Name>Acme</Name>"), ""},
        Case{"switch off, blank name", branding("<Enabled>false</Enabled><Name>  </Name>"), ""},
        Case{"logo jpeg", branding("<Logo>company-logo.jpeg</Logo>"), "Invalid company logo filename."},
        Case{"logo case", branding("<Logo>Company-Logo.png</Logo>"), "Invalid company logo filename."},
        Case{"logo with folder", branding("<Logo>../company-logo.png</Logo>"), "Invalid company logo filename."},
        Case{"empty logo", branding("<Logo></Logo>"), ""},
        Case{"png logo", branding("<Logo>company-logo.png</Logo>"), ""},
        Case{"jpg logo", branding("<Logo>company-logo.jpg</Logo>"), ""},
        Case{"field of 256 bytes", branding("<City>" + std::string(256, 'c') + "</City>"), ""},
        Case{"field of 257 bytes", branding("<City>" + std::string(257, 'c') + "</City>"), kInvalidInfo},
        Case{"two Phone elements", branding("<Phone>1</Phone><Phone>2</Phone>"), kInvalidInfo},
        Case{"two Enabled elements", branding("<Enabled>false</Enabled><Enabled>false</Enabled>"), kInvalidInfo},
        Case{"field with an attribute", branding("<City lang=\"en\">X</City>"), kInvalidInfo},
        Case{"field with a tab", branding("<City>a\tb</City>"), kInvalidInfo},
        Case{"field with a line break", branding("<Address1>a\nb</Address1>"), kInvalidInfo},
        Case{"unknown field", branding("<Fax>1</Fax>"), "Unknown company field."},
        Case{"field in other case", branding("<name>Acme</name>"), "Unknown company field."},
        Case{"nested field", branding("<Name><b>x</b></Name>"), "Nested configuration entries are not supported."}));

TEST(CompanyBranding, ReadsEveryFieldAsWritten) {
    TempDir dir;
    // Each field gets a different value, so two fields swapped by the reader would show up. The
    // name has a blank at both ends.
    writeFile(dir / "CompanyBranding.xml",
              branding("<Enabled>true</Enabled><Name> Acme Poles </Name><Address1>1 Main St</Address1>"
                       "<Address2>Suite 2</Address2><City>Springfield</City><State>IL</State>"
                       "<PostalCode>62701</PostalCode><Phone>555-0100</Phone><Email>a@example.com</Email>"
                       "<Website>https://example.com</Website><Logo>company-logo.png</Logo>"));
    const CompanyInfo info = readCompanyBranding(dir / "CompanyBranding.xml");
    EXPECT_TRUE(info.enabled);
    // The blanks survive: the reader tests whether a name is blank but does not trim it.
    EXPECT_EQ(info.name, " Acme Poles ");
    EXPECT_EQ(info.address1, "1 Main St");
    EXPECT_EQ(info.address2, "Suite 2");
    EXPECT_EQ(info.city, "Springfield");
    EXPECT_EQ(info.state, "IL");
    EXPECT_EQ(info.postalCode, "62701");
    EXPECT_EQ(info.phone, "555-0100");
    EXPECT_EQ(info.email, "a@example.com");
    EXPECT_EQ(info.website, "https://example.com");
    EXPECT_EQ(info.logo, "company-logo.png");

    // A root without children is a valid document. It must leave branding off and the fields
    // empty.
    writeFile(dir / "empty.xml", "<CompanyBranding version=\"1\"/>");
    const CompanyInfo empty = readCompanyBranding(dir / "empty.xml");
    EXPECT_FALSE(empty.enabled);
    EXPECT_TRUE(empty.name.empty());
    EXPECT_TRUE(empty.logo.empty());
}

// ---- Weather.xml -----------------------------------------------------------

std::string weather(const std::string& children) { return "<Weather version=\"1\">" + children + "</Weather>"; }

// The name is not escaped, which lets a case pass "&#9;". A literal tab in an attribute would be
// normalised to a space by the XML parser, and the check for tabs would never see it.
std::string condition(const std::string& name) { return "<Condition name=\"" + name + "\"/>"; }

class WeatherRead : public ::testing::TestWithParam<Case> {};

TEST_P(WeatherRead, AcceptsOrRefusesWithItsSentence) {
    EXPECT_EQ(errorOf([](const auto& p) { readWeatherChoices(p); }, GetParam().xml), GetParam().error);
}

// Used for a bad entry, whichever rule it breaks. An empty list and an unsupported root have their
// own sentences.
const std::string kWeatherRule = "Weather choices must be unique nonempty names (up to 64 characters).";

// A condition may carry the name attribute and nothing else, while text inside the element is
// ignored. Names are compared with case, so "Rain" and "rain" can stand side by side but "Rain"
// twice cannot. The length limit is tested at 64 and 65 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeatherRead,
    ::testing::Values(
        Case{"version 2", "<Weather version=\"2\">" + condition("Rain") + "</Weather>", "Unsupported Weather.xml."},
        Case{"other root", "<Conditions version=\"1\">" + condition("Rain") + "</Conditions>",
             "Unsupported Weather.xml."},
        Case{"no conditions", weather(""), "At least one weather choice is required."},
        Case{"self-closing root", "<Weather version=\"1\"/>", "At least one weather choice is required."},
        Case{"second attribute", weather("<Condition name=\"Rain\" icon=\"r\"/>"), kWeatherRule},
        Case{"other attribute", weather("<Condition label=\"Rain\"/>"), kWeatherRule},
        Case{"other element", weather("<Choice name=\"Rain\"/>"), kWeatherRule},
        Case{"64 bytes", weather(condition(std::string(64, 'w'))), ""},
        Case{"65 bytes", weather(condition(std::string(65, 'w'))), kWeatherRule},
        Case{"empty name", weather(condition("")), kWeatherRule},
        Case{"blank name", weather(condition("   ")), kWeatherRule},
        Case{"tab in name", weather(condition("a&#9;b")), kWeatherRule},
        Case{"Rain twice", weather(condition("Rain") + condition("Rain")), kWeatherRule},
        Case{"Rain and rain", weather(condition("Rain") + condition("rain")), ""},
        Case{"text of a condition is ignored", weather("<Condition name=\"Fog\">thick</Condition>"), ""}));

TEST(WeatherChoices, ReadsInDocumentOrderAsWritten) {
    TempDir dir;
    // "Light Rain" comes before "Fog" although sorting by letters would place it after; its
    // leading blank also has to be kept.
    writeFile(dir / "Weather.xml", weather(condition(" Light Rain") + condition("Fog")));
    EXPECT_EQ(readWeatherChoices(dir / "Weather.xml"), (std::vector<std::string>{" Light Rain", "Fog"}));
}

// The asset and kDefaultWeatherChoices hold the same list in two places, so a change to one has to
// be made in the other, including the order.
TEST(WeatherChoices, TheShippedDocumentMatchesTheBuiltInList) {
    const auto choices = readWeatherChoices(test::testDataPath("../assets/Weather.xml"));
    // ASSERT stops the test on a size difference, which keeps the loop from indexing past the end
    // of the built-in list.
    ASSERT_EQ(choices.size(), kDefaultWeatherChoices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) EXPECT_EQ(choices[i], kDefaultWeatherChoices[i]);
}

// ---- Customers.xml ---------------------------------------------------------

std::string customers(const std::string& children, const std::string& root = "<Customers version=\"1\">") {
    // The end tag is fixed, so a replacement root may change attributes but must still open
    // Customers. The case with another root name therefore writes its whole document out.
    return root + children + "</Customers>";
}

class CustomersRead : public ::testing::TestWithParam<Case> {};

TEST_P(CustomersRead, AcceptsOrRefusesWithItsSentence) {
    EXPECT_EQ(errorOf([](const auto& p) { readCustomers(p); }, GetParam().xml), GetParam().error);
}

// Malformed XML, a DOCTYPE and a broken customer rule all give kCustomersError here, unlike the
// readers above with their separate sentences. Unknown attributes are ignored, while text or an
// element inside a customer is refused. Values may have 512 bytes but not 513, and names must be
// unique with case counted, so "Acme" and "ACME" are two customers.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomersRead,
    ::testing::Values(
        Case{"one customer", customers("<Customer name=\"A\"/>"), ""},
        Case{"names differing in case", customers("<Customer name=\"Acme\"/><Customer name=\"ACME\"/>"), ""},
        Case{"other attributes ignored", customers("<Customer name=\"A\" fax=\"1\"/>"), ""},
        Case{"512-byte value", customers("<Customer name=\"A\" city=\"" + std::string(512, 'c') + "\"/>"), ""},
        Case{"513-byte value", customers("<Customer name=\"A\" city=\"" + std::string(513, 'c') + "\"/>"),
             kCustomersError},
        Case{"tab in a value", customers("<Customer name=\"A\" city=\"a&#9;b\"/>"), kCustomersError},
        Case{"line break in a value", customers("<Customer name=\"A\" state=\"a&#10;b\"/>"), kCustomersError},
        Case{"blank name", customers("<Customer name=\"  \"/>"), kCustomersError},
        Case{"no name", customers("<Customer city=\"X\"/>"), kCustomersError},
        Case{"same name twice", customers("<Customer name=\"A\"/><Customer name=\"A\"/>"), kCustomersError},
        Case{"no customer", customers(""), kCustomersError},
        Case{"other root", "<Clients version=\"1\"><Customer name=\"A\"/></Clients>", kCustomersError},
        Case{"version 2", customers("<Customer name=\"A\"/>", "<Customers version=\"2\">"), kCustomersError},
        Case{"no version", customers("<Customer name=\"A\"/>", "<Customers>"), kCustomersError},
        Case{"other child", customers("<Client name=\"A\"/>"), kCustomersError},
        Case{"nested element", customers("<Customer name=\"A\"><Note/></Customer>"), kCustomersError},
        Case{"text inside", customers("<Customer name=\"A\">x</Customer>"), kCustomersError},
        Case{"document type", "<!DOCTYPE Customers>" + customers("<Customer name=\"A\"/>"), kCustomersError},
        Case{"malformed", "<Customers version=\"1\">", kCustomersError}));

TEST(Customers, ReadsEveryAttributeAndTheOptionalSecondLine) {
    TempDir dir;
    // The three customers cover a filled second address line, an empty one and an absent one.
    writeFile(dir / "Customers.xml",
              customers("<Customer name=\"North\" addressLine1=\"1 A St\" addressLine2=\"Unit 4\" city=\"C\" "
                        "state=\"KS\" zipCode=\"67001\"/>\n"
                        "<Customer name=\"South\" addressLine1=\"2 B St\" addressLine2=\"\"/>\n"
                        "<Customer name=\" West\"/>"));
    const auto list = readCustomers(dir / "Customers.xml");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "North");
    EXPECT_EQ(list[0].addressLine1, "1 A St");
    EXPECT_EQ(list[0].addressLine2, "Unit 4");
    EXPECT_EQ(list[0].city, "C");
    EXPECT_EQ(list[0].state, "KS");
    EXPECT_EQ(list[0].zipCode, "67001");
    // An empty addressLine2 is read as no second line, the same as when the attribute is absent.
    // Code using the field can test for a value without also testing for an empty string.
    EXPECT_EQ(list[1].addressLine2, std::nullopt);
    EXPECT_EQ(list[2].name, " West");
    EXPECT_EQ(list[2].addressLine2, std::nullopt);
    // The other attributes have no such distinction: an absent city is simply an empty string.
    EXPECT_EQ(list[2].city, "");

    // The shared reader's sentence for a missing file does not reach the caller; the customer
    // sentence takes its place.
    EXPECT_THAT([&] { readCustomers(dir / "missing.xml"); }, test::ThrowsWithText(kCustomersError));
}

// Guards the shipped files themselves, so an edit to an asset that breaks a reader's rules fails
// here.
TEST(ShippedDeploymentDocuments, ReadWithoutError) {
    const auto assets = test::testDataPath("../assets");
    const auto list = readCustomers(assets / "Customers.xml");
    ASSERT_FALSE(list.empty());
    // The first customer in the asset has to match the built-in default, so reordering the file or
    // renaming that entry needs a matching change to kDefaultCustomer.
    EXPECT_EQ(list[0].name, kDefaultCustomer);
    const CompanyInfo info = readCompanyBranding(assets / "CompanyBranding.xml");
    // The shipped branding must be switched off; turning it on in the asset would fail this check.
    EXPECT_FALSE(info.enabled);
}

}  // namespace
}  // namespace pole
