/*
 * Checks which brand catalogues and inspection code lists the loaders accept, and what they
 * return. Table-driven cases write a document to a temporary folder, run the loader and compare
 * its error sentence, with an empty string meaning success. Separate tests then check the loaded
 * values, and one reads the shipped assets so that they stay loadable. The helpers only wrap
 * entries in a root element, which leaves a case free to place malformed content inside it.
 */
#include "Configuration/BrandCatalogs.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole {
namespace {

using test::TempDir;
using test::writeFile;

// One sentence covers every refusal of a document, so a failing case shows that the document was
// refused but not which rule refused it. Each case therefore breaks a single rule.
const std::string kSpeciesError =
    "Cannot load SpeciesBrands.xml. Check XML syntax, unique codes, names, and file permissions.";
const std::string kTreatError =
    "Cannot load TreatBrands.xml. Check XML syntax, unique codes, names, and file permissions.";
const std::string kCodesError = "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.";

// An empty error means the document must load. The inspection code cases leave category empty
// because their loader takes none.
struct Case {
    const char* label;
    std::string xml;
    std::string category;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the whole
// document.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The source and version written here are the values that ReadsEntriesAndRootAttributesAsWritten
// expects back.
std::string species(const std::string& entries) {
    return "<?xml version=\"1.0\"?>\n<PoleSpecies source=\"test\" version=\"7\">\n" + entries + "\n</PoleSpecies>\n";
}

// Nothing is escaped, so a case can pass "&#9;" or "&pine;" and have the XML parser see it as
// markup.
std::string entry(const std::string& code, const std::string& name) {
    return "<Species code=\"" + code + "\" name=\"" + name + "\"/>";
}

// Returns the loader's sentence, or "" when it succeeds. Only std::runtime_error is caught;
// another exception type escapes and fails the test. The file name is a parameter because the
// sentence names the document: SpeciesBrands.xml read as "preservative" still reports
// kSpeciesError.
std::string catalogError(const std::string& xml, const std::string& category, const char* file) {
    TempDir dir;
    writeFile(dir / file, xml);
    try {
        loadBrandCatalog(dir / file, category);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

class SpeciesCatalog : public ::testing::TestWithParam<Case> {};

TEST_P(SpeciesCatalog, AcceptsOrRefusesWithItsSentence) {
    EXPECT_EQ(catalogError(GetParam().xml, GetParam().category, "SpeciesBrands.xml"), GetParam().error);
}

// The limits are tested on both sides: codes of 16 and 17 characters, names of 512 and 513. Codes
// must be unique, while two codes may share the name "Pine". The category is matched exactly, so
// "Species" is refused where "species" loads. Extra attributes and comments pass, but text or
// elements inside an entry do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeciesCatalog,
    ::testing::Values(
        Case{"code DF", species(entry("DF", "Douglas Fir")), "species", ""},
        Case{"read as preservatives", species(entry("DF", "Douglas Fir")), "preservative", kSpeciesError},
        Case{"category Species", species(entry("DF", "Douglas Fir")), "Species", kSpeciesError},
        Case{"category class", species(entry("DF", "Douglas Fir")), "class", kSpeciesError},
        Case{"lower-case code", species(entry("df", "Douglas Fir")), "species", kSpeciesError},
        Case{"code with a blank", species(entry("D F", "Douglas Fir")), "species", kSpeciesError},
        Case{"code of 16", species(entry("ABCDEFGHIJ-12345", "Long")), "species", ""},
        Case{"code of 17", species(entry("ABCDEFGHIJ-123456", "Long")), "species", kSpeciesError},
        Case{"empty code", species(entry("", "Nothing")), "species", kSpeciesError},
        Case{"no code", species("<Species name=\"No code\"/>"), "species", kSpeciesError},
        Case{"name of 512", species(entry("N", std::string(512, 'n'))), "species", ""},
        Case{"name of 513", species(entry("N", std::string(513, 'n'))), "species", kSpeciesError},
        Case{"name of spaces", species(entry("N", "   ")), "species", kSpeciesError},
        Case{"name of a tab", species(entry("N", "&#9;")), "species", kSpeciesError},
        Case{"no name", species("<Species code=\"N\"/>"), "species", kSpeciesError},
        Case{"same code twice", species(entry("SP", "Pine") + entry("SP", "Pine")), "species", kSpeciesError},
        Case{"same name, other codes", species(entry("SP", "Pine") + entry("LP", "Pine")), "species", ""},
        Case{"no entries", species(""), "species", kSpeciesError},
        Case{"other entry element", species("<Preservative code=\"C\" name=\"Creosote\"/>"), "species", kSpeciesError},
        Case{"nested element", species("<Species code=\"SP\" name=\"Pine\"><x/></Species>"), "species", kSpeciesError},
        Case{"text in an entry", species("<Species code=\"SP\" name=\"Pine\">pine</Species>"), "species",
             kSpeciesError},
        Case{"text in the root", species("loose" + entry("SP", "Pine")), "species", kSpeciesError},
        Case{"comments and extra attributes",
             species("<!-- c -->" + std::string("<Species code=\"SP\" name=\"P\" x=\"1\"/>")), "species", ""},
        Case{"document type", "<!DOCTYPE PoleSpecies>" + species(entry("SP", "Pine")), "species", kSpeciesError},
        Case{"entity", species(entry("SP", "&pine;")), "species", kSpeciesError},
        Case{"invalid UTF-8", species(entry("SP", "Pin\xE9")), "species", kSpeciesError}));

TEST(BrandCatalog, ReadsEntriesAndRootAttributesAsWritten) {
    TempDir dir;
    // The two leading blanks must survive loading: names are refused when blank but are not
    // trimmed.
    writeFile(dir / "SpeciesBrands.xml", species(entry("SP", "  Southern Pine") + entry("DF", "Douglas Fir")));
    const BrandCatalog catalog = loadBrandCatalog(dir / "SpeciesBrands.xml", "species");
    EXPECT_EQ(catalog.category, "species");
    EXPECT_EQ(catalog.source, "test");
    EXPECT_EQ(catalog.version, "7");
    EXPECT_EQ(catalog.brands, (std::vector<Brand>{{"SP", "  Southern Pine"}, {"DF", "Douglas Fir"}}));

    // This root carries no source or version, and both must come back as empty strings without an
    // error.
    writeFile(dir / "TreatBrands.xml",
              "<PolePreservatives><Preservative code=\"C\" name=\"Creosote\"/></PolePreservatives>");
    const BrandCatalog treat = loadBrandCatalog(dir / "TreatBrands.xml", "preservative");
    EXPECT_EQ(treat.source, "");
    EXPECT_EQ(treat.version, "");
    EXPECT_EQ(treat.brands, (std::vector<Brand>{{"C", "Creosote"}}));
    EXPECT_EQ(catalogError(species(entry("SP", "Pine")), "preservative", "TreatBrands.xml"), kTreatError);

    // Even the parent folder is absent here; a file that cannot be opened gives the same sentence
    // as a malformed one.
    EXPECT_THAT([&] { loadBrandCatalog(dir / "missing" / "TreatBrands.xml", "preservative"); },
                test::ThrowsWithText(kTreatError));
}

// Ties the assets to the tests: reordering the first entries of a shipped catalogue breaks this
// one.
TEST(BrandCatalog, TheShippedCataloguesHoldThePoleFormQuickCodes) {
    const auto assets = test::testDataPath("../assets");
    const BrandCatalog speciesCatalog = loadBrandCatalog(assets / "SpeciesBrands.xml", "species");
    const BrandCatalog treatCatalog = loadBrandCatalog(assets / "TreatBrands.xml", "preservative");
    auto codes = [](const BrandCatalog& c) {
        std::vector<std::string> out;
        for (const Brand& b : c.brands) out.push_back(b.code);
        return out;
    };
    const auto speciesCodes = codes(speciesCatalog);
    const auto treatCodes = codes(treatCatalog);
    // Only the first four codes are compared, in order. Entries added after them do not affect the
    // result.
    EXPECT_EQ(std::vector<std::string>(speciesCodes.begin(), speciesCodes.begin() + 4),
              (std::vector<std::string>{"SP", "DF", "WC", "WL"}));
    EXPECT_EQ(std::vector<std::string>(treatCodes.begin(), treatCodes.begin() + 4),
              (std::vector<std::string>{"C", "P", "CCA", "N"}));
    EXPECT_FALSE(loadInspectionCodes(assets / "comment-abbrv.xml").empty());
}

// ---- comment-abbrv.xml -----------------------------------------------------

std::string codes(const std::string& children) {
    return "<?xml version=\"1.0\"?>\n<PoleInspectionCodes>\n" + children + "\n</PoleInspectionCodes>";
}

// Works like catalogError, for the loader that takes no category: "" stands for success, otherwise
// the thrown sentence is returned.
std::string codesError(const std::string& xml) {
    TempDir dir;
    writeFile(dir / "comment-abbrv.xml", xml);
    try {
        loadInspectionCodes(dir / "comment-abbrv.xml");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

class InspectionCodes : public ::testing::TestWithParam<Case> {};

TEST_P(InspectionCodes, AcceptsOrRefusesWithItsSentence) { EXPECT_EQ(codesError(GetParam().xml), GetParam().error); }

// The length limit counts the definition before trimming: 2 + 508 + 2 blanks and letters make 512
// and pass, while 2 + 509 + 2 make 513 and fail although only 509 would remain. Repeated ids are
// compared after trimming, so "One" and " One " agree, but "One" and "Two" conflict. A definition
// of blanks alone is refused, as is a self-closing code.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectionCodes,
    ::testing::Values(
        Case{"one code", codes("<Code id=\"WPH\">Woodpecker holes</Code>"), "", ""},
        Case{"self-closing code", codes("<Code id=\"WPH\"/>"), "", kCodesError},
        Case{"no id", codes("<Code>Woodpecker holes</Code>"), "", kCodesError},
        Case{"lower-case id", codes("<Code id=\"wph\">Woodpecker holes</Code>"), "", kCodesError},
        Case{"id of 17", codes("<Code id=\"ABCDEFGHIJKLMNOPQ\">x</Code>"), "", kCodesError},
        Case{"blank definition", codes("<Code id=\"A\"> \r\n\t </Code>"), "", kCodesError},
        Case{"same definition twice", codes("<Code id=\"A\">One</Code><Code id=\"A\"> One </Code>"), "", ""},
        Case{"other definition", codes("<Code id=\"A\">One</Code><Code id=\"A\">Two</Code>"), "", kCodesError},
        Case{"512 bytes with blanks", codes("<Code id=\"A\">  " + std::string(508, 'd') + "  </Code>"), "", ""},
        Case{"513 bytes with blanks", codes("<Code id=\"A\">  " + std::string(509, 'd') + "  </Code>"), "",
             kCodesError},
        Case{"no codes", codes(""), "", kCodesError},
        Case{"other root", "<Codes><Code id=\"A\">x</Code></Codes>", "", kCodesError},
        Case{"other element", codes("<Abbrev id=\"A\">x</Abbrev>"), "", kCodesError},
        Case{"nested element", codes("<Code id=\"A\">x<b>y</b></Code>"), "", kCodesError},
        Case{"text between codes", codes("<Code id=\"A\">x</Code> stray "), "", kCodesError},
        Case{"document type", "<!DOCTYPE PoleInspectionCodes>" + codes("<Code id=\"A\">x</Code>"), "", kCodesError}));

TEST(InspectionCodeList, TrimsDefinitionsAndJoinsAroundComments) {
    TempDir dir;
    // WPH appears twice with definitions that are equal once trimmed. The comment splits SPLT's
    // text into two pieces, and the CDATA section holds an ampersand that would be malformed as
    // plain text.
    writeFile(dir / "comment-abbrv.xml", codes("<Code id=\"WPH\">\n   Woodpecker holes \r\n</Code>\n"
                                               "<Code id=\"SPLT\">Split<!-- note --> top</Code>\n"
                                               "<Code id=\"CD\"><![CDATA[A & B]]></Code>\n"
                                               "<Code id=\"WPH\">Woodpecker holes</Code>"));
    const InspectionCodeList list = loadInspectionCodes(dir / "comment-abbrv.xml");
    // The second WPH adds no entry, and the first keeps its place in document order. Trimming
    // touches only the ends: the blank before "top" stays, giving "Split top".
    EXPECT_EQ(list, (InspectionCodeList{{"WPH", "Woodpecker holes"}, {"SPLT", "Split top"}, {"CD", "A & B"}}));
}

}  // namespace
}  // namespace pole
