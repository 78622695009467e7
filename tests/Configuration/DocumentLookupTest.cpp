#include "Configuration/BrandCatalogs.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Customers.h"
#include "Platform/AppFolders.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace pole {
namespace {

using test::TempDir;
using test::writeFile;

// The readers that resolve their own path read the active configuration set's
// copy of a document when the set holds one, and the assets folder's otherwise.
TEST(DocumentLookup, ReadersPreferTheActiveSetsCopy) {
    TempDir assets;
    TempDir data;
    prepareDataFolders({}, {});
    EXPECT_TRUE(loadReportBranding().empty()) << "no assets folder is known before start-up";

    writeFile(assets / "Customers.xml", "<Customers version=\"1\"><Customer name=\"From assets\"/></Customers>");
    writeFile(assets / "SpeciesBrands.xml", "<PoleSpecies><Species code=\"SP\" name=\"Assets\"/></PoleSpecies>");
    writeFile(assets / "comment-abbrv.xml", "<PoleInspectionCodes><Code id=\"A\">Assets</Code></PoleInspectionCodes>");
    prepareDataFolders(assets.path(), data.path());
    EXPECT_EQ(loadReportBranding(), assets / "CompanyBranding.xml");
    EXPECT_EQ(readCustomers(assets / "Customers.xml").at(0).name, "From assets");

    const std::string set = "config-{0F4C1E2A-1111-4222-8333-944455556666}";
    writeFile(data / "configuration" / "active.txt", set);
    writeFile(data / "configuration" / set / "Customers.xml",
              "<Customers version=\"1\"><Customer name=\"From the set\"/></Customers>");
    writeFile(data / "configuration" / set / "SpeciesBrands.xml",
              "<PoleSpecies><Species code=\"DF\" name=\"Set\"/></PoleSpecies>");
    writeFile(data / "configuration" / set / "CompanyBranding.xml", "<CompanyBranding version=\"1\"/>");

    EXPECT_EQ(readCustomers(assets / "Customers.xml").at(0).name, "From the set");
    EXPECT_EQ(loadBrandCatalog(assets / "SpeciesBrands.xml", "species").brands.at(0).code, "DF");
    EXPECT_EQ(loadReportBranding(), data / "configuration" / set / "CompanyBranding.xml");
    // The set holds no comment-abbrv.xml: the assets' copy is read.
    EXPECT_EQ(loadInspectionCodes(assets / "comment-abbrv.xml").at(0).second, "Assets");

    // A broken pointer is the lookup's own failure, not the reader's.
    writeFile(data / "configuration" / "active.txt", "../elsewhere");
    EXPECT_THAT([&] { readCustomers(assets / "Customers.xml"); },
                test::ThrowsWithText("Invalid active configuration pointer."));
    prepareDataFolders({}, {});
}

}  // namespace
}  // namespace pole
