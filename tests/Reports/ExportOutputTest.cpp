#include "Reports/ExportOutput.h"

#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pole;
namespace fs = std::filesystem;

namespace {

TEST(ExportOutput, WideTextIsCheckedStrictly) {
    EXPECT_EQ(toExportWide(""), u"");
    EXPECT_EQ(toExportWide("Pole \xC3\xA9\xF0\x9F\x98\x80"), u"Pole \u00E9\U0001F600");
    for (const std::string bad : {"\xC3", "\xED\xA0\x80", "\xC0\x80", "a\xFF"}) {
        EXPECT_EQ(test::messageOf([&] { toExportWide(bad); }), "Invalid UTF-8 export text.");
    }
}

TEST(ExportOutput, ReplaceMovesTheFinishedFileOverTheTarget) {
    test::TempDir dir;
    test::writeFile(dir / "out.xlsx", "old");
    test::writeFile(dir / "out-tmp.xlsx", "new");
    replaceOutputFile(dir / "out-tmp.xlsx", dir / "out.xlsx");
    EXPECT_EQ(test::readFile(dir / "out.xlsx"), "new");
    EXPECT_FALSE(fs::exists(dir / "out-tmp.xlsx"));

    EXPECT_EQ(test::messageOf([&] { replaceOutputFile(dir / "gone.xlsx", dir / "out.xlsx"); }),
              "Cannot flush output file.");
    fs::create_directories(dir / "folder" / "inside");
    test::writeFile(dir / "out-tmp.xlsx", "newer");
    EXPECT_EQ(test::messageOf([&] { replaceOutputFile(dir / "out-tmp.xlsx", dir / "folder"); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(test::readFile(dir / "out.xlsx"), "new");
}

}  // namespace
