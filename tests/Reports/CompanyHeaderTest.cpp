/*
 * Checks the company header from its layout arithmetic down to the painted pixels.
 * companyHeaderGeometry and companyAddressLines are compared with tables of expected values, while
 * drawCompanyHeader reads a branding document from disk and paints onto an image that is then
 * sampled. Each drawing test gets its own page and painter, opened in SetUp; the tests that sample
 * pixels end the painter first. The sampled positions follow from the sizes in the geometry table,
 * so a change to the layout shares moves both.
 */
#include "Reports/CompanyHeader.h"

#include "Reports/ReportFixture.h"
#include "support/GuiApplication.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pole;
using test::colourAt;
using test::darkPixels;

namespace {

// The tolerance is needed because the sizes are products such as 274 × 0.48 = 131.52, which need
// not match bit for bit.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

TEST(CompanyHeaderGeometry, LogoBoxTextAreaAndFont) {
    const QRectF report(710, 25, 274, 59);
    const QRectF timesheet(10, 20, 190, 148);
    const struct {
        const char* name;
        QRectF rect;
        CompanyHeaderLayout layout;
        std::optional<QSizeF> logo;
        std::size_t lines;
        // The logo box is the space reserved; the drawn logo is scaled to fit and centred in it.
        // Beside the text, the box takes 274 × 0.48 = 131.52 of the width and the text starts 5
        // further on, at 846.52. A 200 by 100 logo is limited by the height to 118 by 59, leaving
        // (131.52 - 118) / 2 = 6.76 on each side. Above the text, the box takes 148 × 0.48 = 71.04
        // of the height, with a gap of 3.
        QRectF logoBox, drawn, text;
        // The line height is the text height shared among the lines, at most 12: 59 / 7 is about
        // 8.43, but 59 / 3 = 19.67 becomes 12, as does a count of zero. The font is 0.76 of that
        // and at least 5, so ten lines in a height of 20 are 2 apart with a font of 5.
        double lineHeight, fontSize;
    } cases[] = {
        {"wide logo beside", report, CompanyHeaderLayout::LogoBeside, QSizeF(200, 100), 7, QRectF(710, 25, 131.52, 59),
         QRectF(716.76, 25, 118, 59), QRectF(846.52, 25, 137.48, 59), 59.0 / 7, 59.0 / 7 * 0.76},
        {"wider logo beside", report, CompanyHeaderLayout::LogoBeside, QSizeF(400, 100), 3, QRectF(710, 25, 131.52, 59),
         QRectF(710, 38.06, 131.52, 32.88), QRectF(846.52, 25, 137.48, 59), 12, 9.12},
        {"logo above", timesheet, CompanyHeaderLayout::LogoAbove, QSizeF(100, 100), 7, QRectF(10, 20, 190, 71.04),
         QRectF(69.48, 20, 71.04, 71.04), QRectF(10, 94.04, 190, 73.96), 73.96 / 7, 73.96 / 7 * 0.76},
        {"no logo beside", report, CompanyHeaderLayout::LogoBeside, std::nullopt, 3, QRectF(), QRectF(), report, 12,
         9.12},
        {"no logo above", timesheet, CompanyHeaderLayout::LogoAbove, std::nullopt, 0, QRectF(), QRectF(), timesheet, 12,
         9.12},
        {"smallest font", QRectF(0, 0, 100, 20), CompanyHeaderLayout::LogoBeside, std::nullopt, 10, QRectF(), QRectF(),
         QRectF(0, 0, 100, 20), 2, 5},
    };
    for (const auto& c : cases) {
        const CompanyHeaderGeometry g = companyHeaderGeometry(c.rect, c.layout, c.logo, c.lines);
        expectRect(g.logoBox, c.logoBox, c.name);
        expectRect(g.logo, c.drawn, c.name);
        expectRect(g.textArea, c.text, c.name);
        EXPECT_NEAR(g.lineHeight, c.lineHeight, 1e-9) << c.name;
        EXPECT_NEAR(g.fontSize, c.fontSize, 1e-9) << c.name;
    }
}

TEST(CompanyHeaderLines, AddressLinesSkipEmptyParts) {
    const auto info = [](std::string city, std::string state, std::string postal) {
        CompanyInfo company;
        company.name = "Ridge Poles";
        company.city = std::move(city);
        company.state = std::move(state);
        company.postalCode = std::move(postal);
        return company;
    };
    const struct {
        CompanyInfo company;
        // The comma appears only between a city and a state. The space before the postal code
        // stays even when the code stands alone.
        std::vector<std::string> lines;
    } cases[] = {
        {info("Elk City", "OK", "73644"), {"Ridge Poles", "Elk City, OK 73644"}},
        {info("Elk City", "", "73644"), {"Ridge Poles", "Elk City 73644"}},
        {info("", "OK", ""), {"Ridge Poles", "OK"}},
        {info("", "", "73644"), {"Ridge Poles", " 73644"}},
        {info("", "", ""), {"Ridge Poles"}},
    };
    for (const auto& c : cases) EXPECT_EQ(companyAddressLines(c.company), c.lines);

    CompanyInfo full = info("Elk City", "OK", "73644");
    full.address1 = "1 Main St";
    full.address2 = "Suite 2";
    full.phone = "555-0100";
    full.email = "office@example.org";
    full.website = "example.org";
    EXPECT_EQ(companyAddressLines(full),
              (std::vector<std::string>{"Ridge Poles", "1 Main St", "Suite 2", "Elk City, OK 73644", "555-0100",
                                        "office@example.org", "example.org"}));
}

class CompanyHeaderDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApplication();
        // Grey differs from both the white fill and the red logo, so a pixel that is still grey
        // was not painted.
        page_.fill(QColor(200, 200, 200));
        painter_.begin(&page_);
        test::usePagePoints(painter_);
    }
    void draw(const std::filesystem::path& branding) {
        drawCompanyHeader(painter_, branding, box_, true, CompanyHeaderLayout::LogoBeside);
    }
    bool untouched(double x, double y) { return colourAt(page_, x, y) == QColor(200, 200, 200); }

    test::TempDir dir_;
    QImage page_ = test::whitePage();
    // Declared after page_ so that it is destroyed first: a QPainter must not outlive the image it
    // paints on.
    QPainter painter_;
    const QRectF box_{710, 25, 274, 59};
};

TEST_F(CompanyHeaderDrawing, NoDocumentOrSwitchedOffDrawsNothing) {
    // The document does not exist yet, so this call covers the absent file and the next one the
    // disabled header.
    draw(dir_ / "CompanyBranding.xml");
    test::writeBranding(dir_.path(), {{"Enabled", "false"}, {"Name", "Ridge Poles"}});
    draw(dir_ / "CompanyBranding.xml");
    painter_.end();
    for (const auto& [x, y] : {std::pair{711.0, 26.0}, {846.0, 30.0}, {980.0, 80.0}}) EXPECT_TRUE(untouched(x, y));
}

TEST_F(CompanyHeaderDrawing, LogoBesideTheTextInsideTheBox) {
    // The document names the logo by file name alone, and it is found in the document's own
    // folder.
    test::writeLogo(dir_ / "company-logo.png", 200, 100, Qt::red);
    const auto branding = test::writeBranding(dir_.path(), {{"Enabled", "true"},
                                                            {"Name", "Ridge Poles"},
                                                            {"City", "Elk City"},
                                                            {"State", "OK"},
                                                            {"Website", std::string(300 / 3, 'w') + ".example"},
                                                            {"Logo", "company-logo.png"}});
    // Too long a website is cut, not wrapped.
    const QTransform before = painter_.transform();
    draw(branding);
    // The caller goes on using the painter, so neither a transform nor a clip may be left behind.
    EXPECT_EQ(painter_.transform(), before);
    EXPECT_FALSE(painter_.hasClipping());
    painter_.end();

    // The logo 118 by 59 centred in the left 131.52 of the box.
    EXPECT_EQ(colourAt(page_, 717.5, 26), QColor(Qt::red));
    EXPECT_EQ(colourAt(page_, 834, 83), QColor(Qt::red));
    // The logo spans 716.76 to 834.76, so this point and the one at 840 lie in the margins of its
    // box, where only the white fill shows.
    EXPECT_EQ(colourAt(page_, 711, 50), QColor(Qt::white));
    EXPECT_EQ(colourAt(page_, 840, 50), QColor(Qt::white));
    // Three lines of at most 12 points, right of the logo, none wrapped.
    EXPECT_GT(darkPixels(page_, QRectF(846.52, 25, 137, 12)), 0);
    EXPECT_GT(darkPixels(page_, QRectF(846.52, 37, 137, 12)), 0);
    EXPECT_GT(darkPixels(page_, QRectF(846.52, 49, 137, 12)), 0);
    // Ink this close to the right edge at 984 shows that the 108-character website fills its line
    // up to the cut.
    EXPECT_GT(darkPixels(page_, QRectF(970, 49, 13.5, 12)), 0);
    // Three lines end at 25 + 3 × 12 = 61, so dark pixels below that would mean a wrapped line.
    EXPECT_EQ(darkPixels(page_, QRectF(846.52, 61.5, 137, 22)), 0);
    EXPECT_EQ(darkPixels(page_, QRectF(710, 25, 136, 59)), 0);
    // Nothing outside the box, not even the white fill.
    EXPECT_TRUE(untouched(709, 50));
    EXPECT_TRUE(untouched(985, 50));
    EXPECT_TRUE(untouched(800, 24));
    EXPECT_TRUE(untouched(800, 85));
}

TEST_F(CompanyHeaderDrawing, Failures) {
    const auto at = [this](const char* folder) { return dir_ / folder; };
    test::writeBranding(at("missing-logo"), {{"Enabled", "true"}, {"Name", "A"}, {"Logo", "company-logo.jpg"}});
    test::writeFile(at("broken-logo") / "company-logo.png", "not a picture");
    test::writeBranding(at("broken-logo"), {{"Enabled", "true"}, {"Name", "A"}, {"Logo", "company-logo.png"}});
    test::writeBranding(at("unnamed"), {{"Enabled", "true"}, {"Name", " "}});
    test::writeFile(at("other-root") / "CompanyBranding.xml", "<Branding version=\"1\"/>");
    const struct {
        const char* folder;
        std::string message;
    } cases[] = {
        {"missing-logo", "Company logo is unavailable."},
        {"broken-logo", "Company logo is unavailable."},
        {"unnamed", "Enter a company name."},
        {"other-root", "Unsupported CompanyBranding.xml."},
    };
    // Taken once for all cases, since they share one painter: a state leaked by one failure would
    // also show in the cases after it.
    const QTransform before = painter_.transform();
    for (const auto& c : cases) {
        EXPECT_EQ(test::messageOf([&] { draw(at(c.folder) / "CompanyBranding.xml"); }), c.message) << c.folder;
        EXPECT_EQ(painter_.transform(), before) << c.folder;
        EXPECT_FALSE(painter_.hasClipping()) << c.folder;
    }
}

}  // namespace
