#include "Calculators/ConstructionDrawings.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Names namesOf(const std::vector<fs::path>& drawings) {
    Names names;
    for (const fs::path& drawing : drawings) names.push_back(constructionDrawingName(drawing));
    return names;
}

// Files the listing must tell apart: case, extensions, folders and names
// without a number.
class ConstructionDrawingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A10.png", "A2.png", "A1.png", "Ab.png", "A2a.png", "a5.png", "A6.PNG", "A5.jpg",
                                 "A02.png", "A5.png.bak", "A4294967296.png", "B7.png", "C3.jpg", ".png", "notes.txt"}) {
            test::writeFile(folder() / name, "x");
        }
        fs::create_directories(folder() / "C4.png");
        test::writeFile(folder() / "sub" / "A3.png", "x");
    }

    fs::path folder() const { return dir.path() / "constructions"; }

    test::TempDir dir;
};

TEST_F(ConstructionDrawingsTest, ListsAFamilyInDisplayOrder) {
    EXPECT_EQ(namesOf(constructionDrawings(folder(), 'A')),
              (Names{"A1", "A02", "A2", "A2a", "a5", "A6", "A10", "A4294967296", "Ab"}));
    EXPECT_EQ(namesOf(constructionDrawings(folder(), 'B')), (Names{"B7"}));
    EXPECT_TRUE(constructionDrawings(folder(), 'C').empty()) << "C3.jpg and the folder C4.png are no drawings";
    EXPECT_EQ(constructionDrawings(folder(), 'B').front(), folder() / "B7.png");
}

TEST_F(ConstructionDrawingsTest, OrderRanksByTheNumberThenByTheName) {
    const struct {
        const char* first;
        const char* second;
        bool before;
    } cases[] = {
        {"A2.png", "A10.png", true}, {"A10.png", "A2.png", false}, {"A02.png", "A2.png", true},
        {"A2.png", "A2a.png", true}, {"A10.png", "Ab.png", true},  {"Ab.png", "A.png", false},
        {"A1.png", "A1.PNG", false}, {"B9.png", "A10.png", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareConstructionDrawings(c.first, c.second), c.before) << c.first << " " << c.second;
    }
}

TEST_F(ConstructionDrawingsTest, RefusesOtherFamiliesAndReportsWhatCannotBeRead) {
    for (const char letter : {'D', 'a', '\0'}) {
        EXPECT_THAT([&] { constructionDrawings(folder(), letter); },
                    test::ThrowsWithText<std::invalid_argument>("Unknown construction family."));
    }
    EXPECT_TRUE(constructionDrawings(dir.path() / "missing", 'A').empty());
    EXPECT_THROW(constructionDrawings(folder() / "notes.txt", 'A'), fs::filesystem_error);

    // The name would become a code in the record, which holds text only.
    test::writeFile(folder() / "A7\xFF.png", "x");
    EXPECT_THAT([&] { constructionDrawings(folder(), 'A'); },
                test::ThrowsWithText<std::runtime_error>("A construction drawing's file name is not UTF-8 text."));
    EXPECT_EQ(namesOf(constructionDrawings(folder(), 'B')), (Names{"B7"}));
}

// Drawings come with each installation: a link in the folder is not offered
// (A1.png pointing at a system file would be shown as a drawing), and what is
// read is bounded before anything decodes it.
TEST_F(ConstructionDrawingsTest, OffersNoLinkAndReadsOnlyRegularFilesOfABoundedSize) {
    const fs::path elsewhere = dir.path() / "elsewhere.png";
    test::writeFile(elsewhere, "picture");
    fs::create_symlink(elsewhere, folder() / "A3.png");
    fs::create_symlink(folder() / "B7.png", folder() / "B8.png");
    EXPECT_EQ(namesOf(constructionDrawings(folder(), 'A')),
              (Names{"A1", "A02", "A2", "A2a", "a5", "A6", "A10", "A4294967296", "Ab"}));
    EXPECT_EQ(namesOf(constructionDrawings(folder(), 'B')), (Names{"B7"}));

    EXPECT_EQ(readConstructionDrawing(folder() / "B7.png"), "x");
    EXPECT_THAT([&] { readConstructionDrawing(folder() / "A3.png"); },
                test::ThrowsWithText<std::runtime_error>("The drawing could not be read."));
    EXPECT_THAT([&] { readConstructionDrawing(folder() / "C4.png"); },
                test::ThrowsWithText<std::runtime_error>("The drawing could not be read."));
    const fs::path large = folder() / "A11.png";
    test::writeFile(large, "x");
    fs::resize_file(large, kConstructionDrawingByteLimit + 1);
    EXPECT_THAT([&] { readConstructionDrawing(large); },
                test::ThrowsWithText<std::runtime_error>("The drawing is too large to show."));
    fs::resize_file(large, kConstructionDrawingByteLimit);
    EXPECT_EQ(readConstructionDrawing(large).size(), kConstructionDrawingByteLimit);
}

}  // namespace
}  // namespace pole
