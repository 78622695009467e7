/*
 * Checks the text format that describes custom fields: a version line, then one tab-separated line
 * per field with its number, kind, slot, required flag, label, minimum, maximum, maximum length
 * and any options. Whole layouts are spelled out as strings, and the tests compare either the
 * parsed definitions or the exact exception text. Further tests check single values against a
 * definition, the number readers, the column names and which layout file is loaded. The loading
 * tests redirect the data folders, which the loader reads without arguments, and reset them
 * afterwards.
 */
#include "Configuration/CustomFieldLayout.h"

#include "Platform/AppFolders.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pole {
namespace {

using namespace std::string_literals;

// A layout must begin with exactly this line. Its line feed may be missing at the end of the text,
// but a carriage return or a byte-order mark makes the version invalid.
const std::string kHeader = "VESK-EXT-1\n";

// One definition line from its fields.
std::string line(std::initializer_list<std::string> fields) {
    std::string text;
    for (const std::string& field : fields) {
        // The address test adds the tab before the second field even when the first was empty and
        // text still holds nothing, so empty fields keep their places.
        if (!text.empty() || &field != fields.begin()) text += '\t';
        text += field;
    }
    return text + "\n";
}

// Each option brings its own leading tab, so the result is appended straight after the eighth
// field. options(2) gives tab, o0, tab, o1. The counter keeps the options distinct, as the parser
// refuses equal ones.
std::string options(int count, const std::string& prefix = "o") {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\t" + prefix + std::to_string(i);
    return text;
}

TEST(CustomFieldLayout, ParsesDefinitionsOrderedByNumber) {
    // The lines stand in the order 3, 0, 7, so the indexes below hold only if the parser sorts by
    // number. Options start at the ninth field.
    const std::string text = kHeader + "3\t4\t0\t0\tPole count\t-5\t10\t\n" + "0\t3\t0\t1\tCrew note\t\t\t\n" +
                             "7\t2\t1\t0\tRoad side\t\t\t\tNorth\tSouth\tNone\n";
    const std::vector<CustomFieldDefinition> layout = parseCustomFieldLayout(text);
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[0].number, 0u);
    EXPECT_EQ(layout[0].kind, 3u);
    EXPECT_TRUE(layout[0].required);
    EXPECT_EQ(layout[0].label, "Crew note");
    // The kind selects a column family, and the zero-based slot is counted from one in the column
    // name, so kind 3 in slot 0 lands in ext_text_1.
    EXPECT_EQ(extensionColumnName(kCustomFieldFamilies[layout[0].kind], layout[0].slot), "ext_text_1");
    EXPECT_EQ(layout[1].number, 3u);
    EXPECT_EQ(layout[1].minimum, "-5");
    EXPECT_EQ(layout[1].maximum, "10");
    EXPECT_FALSE(layout[1].required);
    EXPECT_EQ(layout[2].number, 7u);
    EXPECT_EQ(layout[2].options, (std::vector<std::string>{"North", "South", "None"}));

    EXPECT_TRUE(parseCustomFieldLayout("VESK-EXT-1").empty());
    EXPECT_TRUE(parseCustomFieldLayout(kHeader).empty());
    // Texts are kept as written.
    EXPECT_EQ(parseCustomFieldLayout(kHeader + "1\t6\t0\t0\t  Depth  \t\t\t\n")[0].label, "  Depth  ");
}

// Where a text breaks more than one rule, the expected sentence also fixes the order of the
// checks: the last case has a number out of range and an empty label on the same line, and the
// number is reported.
TEST(CustomFieldLayout, RefusesEveryFaultWithItsSentence) {
    const std::string longLabel(257, 'L');
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // Slots are claimed per column family, not per kind: radio and text fields share the ext_text
    // columns, and kinds 0 and 5 share the ext_bool columns, so equal slots collide although the
    // field numbers differ. Texts with embedded NULs carry the s suffix, since a plain literal
    // would end at the first NUL.
    const std::vector<Case> cases{
        {"CR LF line ends", "VESK-EXT-1\r\n", "Invalid custom field layout version."},
        {"byte-order mark", "\xEF\xBB\xBFVESK-EXT-1\n", "Invalid custom field layout version."},
        {"empty text", "", "Invalid custom field layout version."},
        {"other version", "VESK-EXT-2\n", "Invalid custom field layout version."},
        {"empty line", kHeader + "\n", "Incomplete custom field definition."},
        {"seven fields", kHeader + "0\t3\t0\t0\tA\t\t\n", "Incomplete custom field definition."},
        {"number with plus", kHeader + "+1\t3\t0\t0\tA\t\t\t\n", "Enter a valid number."},
        {"number with blank", kHeader + " 1\t3\t0\t0\tA\t\t\t\n", "Enter a valid number."},
        {"negative slot", kHeader + "1\t3\t-1\t0\tA\t\t\t\n", "Enter a valid number."},
        {"number 10", kHeader + "10\t3\t0\t0\tA\t\t\t\n", "Invalid or duplicate custom field assignment."},
        {"kind 7", kHeader + "1\t7\t0\t0\tA\t\t\t\n", "Invalid or duplicate custom field assignment."},
        {"slot 5", kHeader + "1\t3\t5\t0\tA\t\t\t\n", "Invalid or duplicate custom field assignment."},
        {"required 2", kHeader + "1\t3\t0\t2\tA\t\t\t\n", "Invalid or duplicate custom field assignment."},
        {"required yes", kHeader + "1\t3\t0\tyes\tA\t\t\t\n", "Invalid or duplicate custom field assignment."},
        {"same number", kHeader + "1\t3\t0\t0\tA\t\t\t\n1\t3\t1\t0\tB\t\t\t\n",
         "Invalid or duplicate custom field assignment."},
        {"radio and text share ext_text_1", kHeader + "1\t1\t0\t0\tA\t\t\t\tx\ty\n2\t3\t0\t0\tB\t\t\t\n",
         "Invalid or duplicate custom field assignment."},
        {"kinds 0 and 5 share ext_bool_1", kHeader + "1\t0\t0\t0\tA\t\t\t\n2\t5\t0\t0\tB\t\t\t\n",
         "Invalid or duplicate custom field assignment."},
        {"blank label", kHeader + "1\t3\t0\t0\t \t\t\t\n", "Enter a field label."},
        {"empty label", kHeader + "1\t3\t0\t0\t\t\t\t\n", "Enter a field label."},
        {"label with CR", kHeader + "1\t3\t0\t0\tA\r\t\t\t\n", "Enter a field label."},
        {"label of 257 bytes", kHeader + "1\t3\t0\t0\t" + longLabel + "\t\t\t\n", "Enter a field label."},
        // Its range message would be empty: what() ends at the first NUL (found by fuzzing).
        {"label beginning with NUL, inverted range",
         "VESK-EXT-1\n1\t6\t0\t0\t\0D\x01\0\0\0\0\0\0\x19"
         "epth\t.5\t0e3\t\n2\t1\t0\t1\tSide\t\tVES"s,
         "Enter a field label."},
        {"NUL inside the label", kHeader + "1\t3\t0\t0\tA\0B\t\t\t\n"s, "Enter a field label."},
        {"radio with four options", kHeader + "1\t1\t0\t0\tA\t\t\t" + options(4) + "\n",
         "Enter two or three distinct radio options."},
        {"radio with one option", kHeader + "1\t1\t0\t0\tA\t\t\t" + options(1) + "\n",
         "Enter two or three distinct radio options."},
        {"radio with equal options", kHeader + "1\t1\t0\t0\tA\t\t\t\tx\tx\n",
         "Enter two or three distinct radio options."},
        {"radio with an empty option", kHeader + "1\t1\t0\t0\tA\t\t\t\tx\t\n",
         "Enter two or three distinct radio options."},
        {"dropdown with 51 options", kHeader + "1\t2\t0\t0\tA\t\t\t" + options(51) + "\n",
         "Enter two to 50 distinct dropdown options."},
        {"dropdown option of 257 bytes", kHeader + "1\t2\t0\t0\tA\t\t\t\tx\t" + longLabel + "\n",
         "Enter two to 50 distinct dropdown options."},
        {"yes/no with trailing tab", kHeader + "1\t0\t0\t0\tA\t\t\t\t\n", "Unexpected custom field options."},
        {"text with options", kHeader + "1\t3\t0\t0\tA\t\t\t\tx\ty\n", "Unexpected custom field options."},
        {"maxLength 0", kHeader + "1\t3\t0\t0\tA\t\t\t0\n", "Text length must be 1 to 32767."},
        {"maxLength 32768", kHeader + "1\t3\t0\t0\tA\t\t\t32768\n", "Text length must be 1 to 32767."},
        {"maxLength on a number", kHeader + "1\t4\t0\t0\tA\t\t\t5\n", "Text length must be 1 to 32767."},
        {"maxLength not a number", kHeader + "1\t3\t0\t0\tA\t\t\tten\n", "Enter a valid number."},
        {"range on text", kHeader + "1\t3\t0\t0\tA\t1\t\t\n", "Only numeric fields support ranges."},
        {"range on yes/no", kHeader + "1\t5\t0\t0\tA\t\t1\t\n", "Only numeric fields support ranges."},
        {"inverted range", kHeader + "1\t4\t0\t0\tPoles\t5\t1\t\n", "Poles is outside its configured range."},
        {"decimal bound on whole number", kHeader + "1\t4\t0\t0\tA\t1.5\t\t\n", "Enter a valid number."},
        {"bad maximum", kHeader + "1\t6\t0\t0\tA\t1\tlots\t\n", "Enter a valid number."},
        {"first fault wins", kHeader + "1\t3\t0\t0\tA\t\t\t\n10\t3\t0\t0\t\t\t\t\n",
         "Invalid or duplicate custom field assignment."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // messageOf gives "(no exception)" when nothing is thrown, so a layout that is accepted by
        // mistake fails here too.
        EXPECT_EQ(test::messageOf<std::runtime_error>([&] { parseCustomFieldLayout(c.text); }), c.message);
    }
}

// Several texts sit on the permitted side of a limit whose other side is refused above: 50 options
// against 51, 256 label bytes against 257, length 32767 against 32768.
TEST(CustomFieldLayout, AcceptsTheEdgesOfItsLimits) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"radio with three options", kHeader + "1\t1\t0\t0\tA\t\t\t" + options(3) + "\n"},
        {"dropdown with 50 options", kHeader + "1\t2\t0\t0\tA\t\t\t" + options(50) + "\n"},
        {"maxLength 32767", kHeader + "1\t3\t0\t0\tA\t\t\t32767\n"},
        {"label of 256 bytes", kHeader + "1\t3\t0\t0\t" + std::string(256, 'L') + "\t\t\t\n"},
        {"decimal range in exponent form", kHeader + "1\t6\t0\t0\tA\t-2.5\t1e3\t\n"},
        {"equal bounds", kHeader + "1\t4\t4\t0\tA\t7\t7\t\n"},
        {"ten fields",
         [] {
             // Numbers 0 to 9 are the full range. The first five take kind 4 in slots 0 to 4, the
             // rest kind 6 in the same slots, which is allowed because the two kinds use different
             // column families. For n = 7 the kind is 6 and the slot 2.
             std::string text = kHeader;
             for (int n = 0; n < 10; ++n) {
                 text += std::to_string(n) + "\t" + (n < 5 ? "4" : "6") + "\t" + std::to_string(n % 5) + "\t0\tF" +
                         std::to_string(n) + "\t\t\t\n";
             }
             return text;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::messageOf<std::runtime_error>([&] { parseCustomFieldLayout(c.text); }), "(no exception)");
    }
}

// A valid layout of exactly 32768 bytes: three dropdowns whose options fill it.
std::string layoutOf32768Bytes() {
    std::vector<std::vector<std::string>> lists(3);
    // The size is counted before any text is built, so the options can be grown to the exact
    // total. It starts as 11 bytes of header, three lines of 16 bytes and 30420 bytes of options
    // with their tabs, which makes 30479.
    std::size_t size = kHeader.size();
    for (std::size_t n = 0; n < lists.size(); ++n) {
        size += line({std::to_string(n), "2", std::to_string(n), "0", "List", "", "", ""}).size();
        for (int i = 0; i < 50; ++i) {
            // The leading index keeps the options of a list distinct whatever filler follows. They
            // start at 201 or 202 bytes, which leaves room below the limit of 256.
            lists[n].push_back(std::to_string(i) + std::string(200, 'x'));
            size += 1 + lists[n].back().size();
        }
    }
    // Lengthen options (at most 256 bytes each) until the text is full.
    for (std::size_t n = 0; size < 32768; n = (n + 1) % 150) {
        std::string& option = lists[n / 50][n % 50];
        // Takes the smaller of the room left in the option and the bytes still needed, so neither
        // limit is passed. The 2289 missing bytes fit into the first list: options 0 to 9 take 55
        // each, options 10 to 41 take 54 each, and option 42 takes the last 11.
        const std::size_t grow = std::min<std::size_t>(256 - option.size(), 32768 - size);
        option += std::string(grow, 'y');
        size += grow;
    }
    std::string text = kHeader;
    for (std::size_t n = 0; n < lists.size(); ++n) {
        std::string row = line({std::to_string(n), "2", std::to_string(n), "0", "List", "", "", ""});
        // The line feed comes off so that the options continue the same line.
        row.pop_back();
        for (const std::string& option : lists[n]) row += "\t" + option;
        text += row + "\n";
    }
    return text;
}

TEST(CustomFieldLayout, SizeLimitIs32768Bytes) {
    const std::string full = layoutOf32768Bytes();
    ASSERT_EQ(full.size(), 32768u);
    EXPECT_EQ(parseCustomFieldLayout(full).size(), 3u);
    // The added line feed makes 32769 bytes. It is also an empty line, which has its own sentence,
    // so the expected text shows that the size is checked before the lines are.
    EXPECT_THAT([&] { parseCustomFieldLayout(full + "\n"); },
                test::ThrowsWithText("Custom field layout is too large."));
}

TEST(CustomFieldLayout, ValidatesValuesByFamily) {
    // The definition is marked required, so the enforceRequired argument alone decides whether an
    // empty value is refused.
    auto field = [](std::uint64_t kind, std::string minimum = "", std::string maximum = "", std::string maxLength = "",
                    std::vector<std::string> choices = {}) {
        CustomFieldDefinition definition;
        definition.kind = kind;
        definition.required = true;
        definition.label = "Depth";
        definition.minimum = std::move(minimum);
        definition.maximum = std::move(maximum);
        definition.maxLength = std::move(maxLength);
        definition.options = std::move(choices);
        return definition;
    };
    struct Case {
        const char* what;
        CustomFieldDefinition definition;
        std::string value;
        bool enforceRequired;
        std::string result;
    };
    const std::string ok = "(no exception)";
    // Lengths are counted in characters, not bytes: the accented text has six bytes and passes a
    // limit of 3. Options must match in case as well. Kind 4 takes 64-bit whole numbers, and the
    // minimum itself is in range: for -5 to 10, -5 passes while -6 and 11 do not.
    const std::vector<Case> cases{
        {"empty optional check", field(3), "", false, ok},
        {"empty required", field(3), "", true, "Depth is required."},
        {"three two-byte characters in 3", field(3, "", "", "3"), "\xC3\xA9\xC3\xA9\xC3\xA9", true, ok},
        {"four letters in 3", field(3, "", "", "3"), "abcd", true, "Depth exceeds its character limit."},
        {"option chosen", field(1, "", "", "", {"Yes", "No"}), "No", true, ok},
        {"option by case", field(1, "", "", "", {"Yes", "No"}), "no", true, "Depth needs a configured option."},
        {"yes/no 1", field(0), "1", true, ok},
        {"yes/no 0", field(5), "0", true, ok},
        {"yes/no true", field(5), "true", true, "Depth needs Yes or No."},
        {"whole in range", field(4, "-5", "10"), "-5", true, ok},
        {"whole above", field(4, "-5", "10"), "11", true, "Depth is outside its configured range."},
        {"whole below", field(4, "-5", "10"), "-6", true, "Depth is outside its configured range."},
        {"whole without range", field(4), "-9223372036854775808", true, ok},
        {"whole too big", field(4), "9223372036854775808", true, "Enter a valid number."},
        {"whole as decimal", field(4), "1.0", true, "Enter a valid number."},
        {"whole with plus", field(4), "+1", true, "Enter a valid number."},
        {"whole with blank", field(4), "1 ", true, "Enter a valid number."},
        {"decimal in exponent form", field(6, "-2.5", "1e3"), "999.5", true, ok},
        {"decimal above", field(6, "-2.5", "1e3"), "1000.01", true, "Depth is outside its configured range."},
        {"decimal infinite", field(6), "inf", true, "Enter a valid number."},
        {"decimal nan", field(6), "nan", true, "Enter a valid number."},
        {"decimal hexadecimal", field(6), "0x1p3", true, "Enter a valid number."},
        {"decimal overflow", field(6), "1e999", true, "Enter a valid number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::messageOf<std::runtime_error>(
                      [&] { validateCustomFieldValue(c.definition, c.value, c.enforceRequired); }),
                  c.result);
    }
}

TEST(CustomFieldLayout, NumberReadersTakeTheWholeTextOnly) {
    EXPECT_EQ(parseWholeNumber("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THAT([] { parseWholeNumber("2147483648"); }, test::ThrowsWithText("Enter a valid number."));
    EXPECT_EQ(parseWholeNumber64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseUnsignedNumber64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_THAT([] { parseUnsignedNumber64("18446744073709551616"); }, test::ThrowsWithText("Enter a valid number."));
    EXPECT_THAT([] { parseUnsignedNumber64("-0"); }, test::ThrowsWithText("Enter a valid number."));
    EXPECT_DOUBLE_EQ(parseRealNumber("-2.5e-3"), -0.0025);
    EXPECT_DOUBLE_EQ(parseRealNumber(".5"), 0.5);
    // Neither reader skips blanks or stops at the first character it cannot use, as strtod would:
    // "1e" and "1 " are refused rather than read as 1.
    for (const char* bad : {"", " ", "+1", "1,5", "1e", "--1", "1 "}) {
        SCOPED_TRACE(bad);
        EXPECT_THAT([&] { parseRealNumber(bad); }, test::ThrowsWithText("Enter a valid number."));
        EXPECT_THAT([&] { parseWholeNumber64(bad); }, test::ThrowsWithText("Enter a valid number."));
    }
}

// The layout in force comes from the active configuration set when the set
// holds one, else from the assets folder beside the program.
class LoadedLayout : public ::testing::Test {
protected:
    // active.txt names the configuration set, and set_ is the folder of that name beside it. The
    // set starts empty, so a test decides for itself whether it holds a layout.
    void SetUp() override {
        prepareDataFolders(assetsDirectory(), dir_.path());
        test::writeFile(dir_ / "configuration" / "active.txt", "config-1\n");
        std::filesystem::create_directories(set_);
    }
    // Runs before dir_ is deleted; later tests would otherwise be pointed at a folder that no
    // longer exists.
    void TearDown() override { prepareDataFolders({}, {}); }

    test::TempDir dir_;
    // Initialised from dir_, which must therefore stay declared first.
    std::filesystem::path set_ = dir_ / "configuration" / "config-1";
};

TEST_F(LoadedLayout, ReadsTheActiveSetsLayout) {
    test::writeFile(set_ / "extension-fields.tsv", kHeader + "2\t5\t1\t1\tGuyed\t\t\t\n");
    const std::vector<CustomFieldDefinition> layout = loadCustomFieldLayout();
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(layout[0].label, "Guyed");
    EXPECT_TRUE(layout[0].required);

    // The faulty file replaces the good one and the next load must refuse it. So the file is read
    // again, and a bad layout in the set is reported rather than passed over for the one in the
    // assets folder.
    test::writeFile(set_ / "extension-fields.tsv", "VESK-EXT-1\r\n");
    EXPECT_THAT([] { loadCustomFieldLayout(); }, test::ThrowsWithText("Invalid custom field layout version."));
}

TEST_F(LoadedLayout, NoLayoutFileGivesNoFields) {
    // The loader falls back to the assets folder, so a layout there would make the list below
    // non-empty.
    if (std::filesystem::exists(assetsDirectory() / "extension-fields.tsv")) {
        GTEST_SKIP() << "the assets folder ships a layout";
    }
    EXPECT_TRUE(loadCustomFieldLayout().empty());
}

TEST(CustomFieldLayout, ColumnNamesFollowFamilyAndSlot) {
    EXPECT_EQ(extensionColumnName(0, 0), "ext_int_1");
    EXPECT_EQ(extensionColumnName(1, 4), "ext_float_5");
    EXPECT_EQ(extensionColumnName(2, 2), "ext_text_3");
    EXPECT_EQ(extensionColumnName(3, 4), "ext_bool_5");
    // Family 4 and slot 5 are the first values past the ends of their ranges.
    EXPECT_THROW(extensionColumnName(4, 0), std::out_of_range);
    EXPECT_THROW(extensionColumnName(0, 5), std::out_of_range);
}

}  // namespace
}  // namespace pole
