/*
 * Checks how an export definition is read, given defaults or refused, and pins the exact sentence
 * of a refusal. The fixture writes a text under a chosen file name in its temporary folder and
 * loads it in Excel or Access mode. The name counts as much as the text, because the standard
 * names bring an automatic EDM column and custom.xml does not. The last tests turn to the active
 * configuration set and the delivered assets, which depend on the folders given to
 * prepareDataFolders until its next call.
 */
#include "Configuration/ExportDefinitions.h"

#include "Platform/AppFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include "support/Messages.h"

using namespace pole;
namespace fs = std::filesystem;

namespace {

using pole::test::messageOf;

// Under these two names a definition gets the EDM column, and the active configuration set is
// searched for the same names. Saving a test document under another name can therefore change the
// result.
const char* kExcel = "ExcelExportFields.xml";
const char* kAccess = "AccessExportFields.xml";

// Both arguments are pasted in unescaped, which lets a case add faulty attributes, stray text or
// CDATA as well as fields. The comment ahead of the root also checks that such a prolog is
// accepted.
std::string document(const std::string& root, const std::string& fields = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- deployment layout -->\n<Export " + root + ">\n" + fields +
           "</Export>\n";
}

// GoogleTest builds a new fixture for each TEST_F, so these tests share no temporary files.
class ExportDefinitions : public ::testing::Test {
protected:
    ExportDefinition load(const std::string& fileName, const std::string& text, std::int32_t mode) {
        test::writeFile(dir_ / fileName, text);
        return loadExportDefinition(dir_ / fileName, mode);
    }
    // Gives the text of the exception that load throws. A document that loads after all yields
    // messageOf's text for no exception, so the comparison with the expected sentence fails.
    std::string refusal(const std::string& fileName, const std::string& text, std::int32_t mode) {
        return messageOf([&] { load(fileName, text, mode); });
    }
    test::TempDir dir_;
};

// The file lists four fields. The disabled notes field is dropped, and its width of "bad" causes
// no refusal. The other three keep their order and EDM follows, which makes four again.
TEST_F(ExportDefinitions, ReadsTheFileInOrderWithDefaults) {
    const ExportDefinition d =
        load(kAccess,
             document(R"(format="access" name="Poles_2024" records="saved" freezeHeader="false" autoFilter="true")",
                      R"(  <Field source="pole_number" name="Pole" width="12.5"/>
  <Field source="notes" name="Notes" enabled="false" width="bad"/>
  <Field source="image_1" name="Photo 1"/>
  <Field source="ext_bool_5" name="Guarded" width="1.2e1"/>
)"),
             kAccessExport);
    // The number follows the mode: 1 for Access here, 0 for Excel in the next test.
    EXPECT_EQ(d.format, 1);
    EXPECT_EQ(d.name, "Poles_2024");
    EXPECT_EQ(d.records, "saved");
    EXPECT_FALSE(d.freezeHeader);
    EXPECT_TRUE(d.autoFilter);
    ASSERT_EQ(d.fields.size(), 4u);
    EXPECT_EQ(d.fields[0].source, "pole_number");
    EXPECT_EQ(d.fields[0].name, "Pole");
    EXPECT_DOUBLE_EQ(d.fields[0].width, 12.5);
    EXPECT_EQ(d.fields[1].source, "image_1");
    // image_1 gives no width and gets the default of 22. The next field shows that an exponent is
    // read: 1.2e1 is 12.
    EXPECT_DOUBLE_EQ(d.fields[1].width, 22.0);
    EXPECT_DOUBLE_EQ(d.fields[2].width, 12.0);
    EXPECT_EQ(d.fields[3].source, "EDM");  // appended after the file's fields
    EXPECT_EQ(d.fields[3].name, "EDM");
    EXPECT_DOUBLE_EQ(d.fields[3].width, 22.0);
}

// A standard file gets the EDM column unless a field already claims it, by the source EDM, even
// when disabled, or by a heading such as edm. The column counts towards the one field required,
// which is why an empty standard file loads and an empty custom one is refused.
TEST_F(ExportDefinitions, AutomaticEdmColumn) {
    // A standard file with no field at all still has the EDM column...
    const ExportDefinition bare = load(kExcel, document(R"(format="excel")"), kExcelExport);
    ASSERT_EQ(bare.fields.size(), 1u);
    EXPECT_EQ(bare.fields[0].source, "EDM");
    EXPECT_EQ(bare.format, 0);
    EXPECT_EQ(bare.name, "Inspections");
    EXPECT_EQ(bare.records, "all");
    EXPECT_TRUE(bare.freezeHeader);
    EXPECT_TRUE(bare.autoFilter);
    // ...but a file of another name has none.
    EXPECT_EQ(refusal("custom.xml", document(R"(format="excel")"), kExcelExport),
              "Export XML must enable at least one field.");
    EXPECT_EQ(load("custom.xml", document(R"(format="excel")", R"(<Field source="uuid" name="Id"/>)"), kExcelExport)
                  .fields.size(),
              1u);

    const std::string pole = R"(<Field source="pole_number" name="Pole"/>)";
    const struct {
        const char* label;
        std::string fields;
        std::vector<std::string> sources;  // empty: refused with the sentence below
        const char* refusal;
    } cases[] = {
        {"disabled EDM alone",
         R"(<Field source="EDM" name="" enabled="false"/>)",
         {},
         "Export XML must enable at least one field."},
        {"disabled EDM suppresses the column", pole + R"(<Field source="EDM" enabled="false"/>)", {"pole_number"}, ""},
        {"an enabled EDM field stands where it is",
         R"(<Field source="EDM" name="Edm"/>)" + pole,
         {"EDM", "pole_number"},
         ""},
        {"heading edm in lower case suppresses it", R"(<Field source="notes" name="edm"/>)", {"notes"}, ""},
        {"then an EDM field collides",
         R"(<Field source="notes" name="edm"/><Field source="EDM" name="EDM"/>)",
         {},
         "Duplicate export source or column name."},
        {"all fields disabled, no EDM among them", R"(<Field source="notes" name="N" enabled="false"/>)", {"EDM"}, ""},
    };
    // With notes disabled and no EDM field, the column is added and the list is {EDM}. With only a
    // disabled EDM field the addition is suppressed, nothing is left and the file is refused.
    for (const auto& c : cases) {
        const std::string text = document(R"(format="excel")", c.fields);
        if (c.sources.empty()) {
            EXPECT_EQ(refusal(kExcel, text, kExcelExport), c.refusal) << c.label;
            continue;
        }
        // The comparison covers order too: an EDM field written first must stay first and not move
        // to the end, where the automatic column goes.
        std::vector<std::string> sources;
        for (const ExportField& f : load(kExcel, text, kExcelExport).fields) sources.push_back(f.source);
        EXPECT_EQ(sources, c.sources) << c.label;
    }
}

TEST_F(ExportDefinitions, ExcelAndAccessModesDiffer) {
    // One character over Excel's limit of 31 for worksheet names; substr(1) cuts it to 31, which
    // passes. Access mode takes all 32 and refuses 65.
    const std::string name32(32, 'N');
    // The field is disabled, yet Excel mode still refuses its image source. In Access mode the
    // same document loads, because the automatic EDM column fills the otherwise empty list.
    const std::string image = R"(<Field source="image_1" name="Photo" enabled="false"/>)";
    EXPECT_EQ(refusal(kExcel, document(R"(format="excel")", image), kExcelExport),
              "Excel export does not support image fields.");
    EXPECT_NO_THROW(load(kAccess, document(R"(format="access")", image), kAccessExport));

    EXPECT_EQ(load(kExcel, document(R"(format="excel" name=")" + name32.substr(1) + "\""), kExcelExport).name,
              name32.substr(1));
    EXPECT_EQ(refusal(kExcel, document(R"(format="excel" name=")" + name32 + "\""), kExcelExport),
              "Invalid worksheet/table name.");
    EXPECT_EQ(load(kAccess, document(R"(format="access" name=")" + name32 + "\""), kAccessExport).name, name32);
    EXPECT_EQ(refusal(kAccess, document(R"(format="access" name=")" + std::string(65, 'N') + "\""), kAccessExport),
              "Invalid worksheet/table name.");

    // The value is compared with its case, so Excel does not match excel, and a root with no
    // format attribute gets the same sentence as a wrong one.
    const char* mismatch = "Export XML format does not match the selected export.";
    EXPECT_EQ(refusal(kExcel, document(R"(format="access")"), kExcelExport), mismatch);
    EXPECT_EQ(refusal(kAccess, document(R"(format="excel")"), kAccessExport), mismatch);
    EXPECT_EQ(refusal(kExcel, document(R"(format="Excel")"), kExcelExport), mismatch);
    EXPECT_EQ(refusal(kExcel, document(R"(name="x")"), kExcelExport), mismatch);
    // The format member comes from the mode, never from the file.
    EXPECT_EQ(load(kAccess, document(R"(format="access")"), kAccessExport).format, 1);
}

// The cases load under the standard Excel name, so the automatic EDM column rules out a refusal
// for lack of fields. That is why the root option cases need no Field element.
TEST_F(ExportDefinitions, EachRefusalSentence) {
    const std::string root = R"(format="excel")";
    const auto field = [](const std::string& attributes) { return "<Field " + attributes + "/>"; };
    const struct {
        const char* label;
        std::string text;
        // With two faults the sentence also pins which one is reported: zeta comes first in the
        // file, but Alpha is named because A sorts before z.
        const char* expected;
    } cases[] = {
        {"not XML", "<Export format=\"excel\">", "Cannot read export XML. Check file permissions and XML syntax."},
        {"DOCTYPE", "<!DOCTYPE Export []>\n<Export format=\"excel\"/>",
         "Cannot read export XML. Check file permissions and XML syntax."},
        {"invalid UTF-8", document(root, "<Field source=\"notes\" name=\"N\xC3\"/>"),
         "Cannot read export XML. Check file permissions and XML syntax."},
        {"other root", "<Exports format=\"excel\"/>", "Export XML must have one Export root."},
        {"other element", document(root, "<Column/>"), "Unexpected element in export XML."},
        {"nested element", document(root, R"(<Field source="notes" name="N"><x/></Field>)"),
         "Unexpected element in export XML."},
        {"text between fields", document(root, field(R"(source="notes" name="N")") + "\nstray\n"),
         "Unexpected text in export XML."},
        {"CDATA", document(root, "<![CDATA[x]]>"), "Unexpected text in export XML."},
        {"unknown root option", document(root + R"( sheet="x")"), "Unknown export option: sheet"},
        {"first unknown in byte order", document(R"(zeta="1" format="excel" Alpha="2")"),
         "Unknown export option: Alpha"},
        {"namespace declaration", document(R"(xmlns="urn:x" format="excel")"), "Unknown export option: xmlns"},
        {"records", document(root + R"( records="All")"), "Export records must be all or saved."},
        {"freezeHeader", document(root + R"( freezeHeader="True")"),
         "Export XML boolean values must be true or false."},
        {"autoFilter", document(root + R"( autoFilter="1")"), "Export XML boolean values must be true or false."},
        {"enabled", document(root, field(R"(source="notes" name="N" enabled="")")),
         "Export XML boolean values must be true or false."},
        {"unknown field option", document(root, field(R"(source="notes" name="N" label="x")")),
         "Unknown Field option: label"},
        {"unknown source", document(root, field(R"(source="ext_bool_6" name="N")")),
         "Unknown export source: ext_bool_6"},
        {"source in another case", document(root, field(R"(source="Notes" name="N")")), "Unknown export source: Notes"},
        {"no source", document(root, field(R"(name="N")")), "Unknown export source: "},
        {"image in Excel", document(root, field(R"(source="decay_diagram" name="D")")),
         "Excel export does not support image fields."},
        {"empty heading", document(root, field(R"(source="notes" name="")")), "Invalid export column name."},
        {"missing heading", document(root, field(R"(source="notes")")), "Invalid export column name."},
        {"heading of 65 bytes", document(root, field("source=\"notes\" name=\"" + std::string(65, 'h') + "\"")),
         "Invalid export column name."},
        {"heading with a point", document(root, field(R"(source="notes" name="No.")")), "Invalid export column name."},
        {"heading with a line feed", document(root, field(R"(source="notes" name="a&#10;b")")),
         "Invalid export column name."},
        {"same source twice", document(root, field(R"(source="notes" name="A")") + field(R"(source="notes" name="B")")),
         "Duplicate export source or column name."},
        {"same heading in another case",
         document(root, field(R"(source="notes" name="Pole")") + field(R"(source="pole_number" name="POLE")")),
         "Duplicate export source or column name."},
        {"width below", document(root, field(R"(source="notes" name="N" width="4.99")")),
         "Column width must be between 5 and 80."},
        {"width above", document(root, field(R"(source="notes" name="N" width="80.5")")),
         "Column width must be between 5 and 80."},
        {"width with plus", document(root, field(R"(source="notes" name="N" width="+22")")),
         "Column width must be between 5 and 80."},
        {"width with unit", document(root, field(R"(source="notes" name="N" width="22px")")),
         "Column width must be between 5 and 80."},
        {"width inf", document(root, field(R"(source="notes" name="N" width="inf")")),
         "Column width must be between 5 and 80."},
        {"width nan", document(root, field(R"(source="notes" name="N" width="nan")")),
         "Column width must be between 5 and 80."},
        {"width with a blank", document(root, field(R"(source="notes" name="N" width=" 22")")),
         "Column width must be between 5 and 80."},
        {"width in hexadecimal", document(root, field(R"(source="notes" name="N" width="0x16")")),
         "Column width must be between 5 and 80."},
        {"empty name", document(root + R"( name="")"), "Invalid worksheet/table name."},
        {"name with a slash", document(root + R"( name="a/b")"), "Invalid worksheet/table name."},
        {"name with a colon", document(root + R"( name="a:b")"), "Invalid worksheet/table name."},
    };
    // The width cases show that the whole text must be a decimal number from 5 to 80. 22px and a
    // leading blank are refused although a number could be read from them, and 0x16 is refused
    // although it equals 22.
    for (const auto& c : cases) EXPECT_EQ(refusal(kExcel, c.text, kExcelExport), c.expected) << c.label;
    // A file that does not exist gets the same sentence as broken XML, so the message does not
    // tell the two apart.
    EXPECT_THAT([&] { loadExportDefinition(dir_ / "missing.xml", kExcelExport); },
                test::ThrowsWithText("Cannot read export XML. Check file permissions and XML syntax."));
}

TEST_F(ExportDefinitions, AcceptedValues) {
    // Index 0 is the notes field, because the automatic EDM column is appended behind it. If the
    // list were empty, at(0) would throw instead of reading out of bounds.
    const auto widthOf = [&](const std::string& width) {
        return load(kExcel,
                    document(R"(format="excel")", "<Field source=\"notes\" name=\"N\" width=\"" + width + "\"/>"),
                    kExcelExport)
            .fields.at(0)
            .width;
    };
    EXPECT_DOUBLE_EQ(widthOf("5"), 5.0);
    EXPECT_DOUBLE_EQ(widthOf("80"), 80.0);
    EXPECT_DOUBLE_EQ(widthOf("1.2e1"), 12.0);
    EXPECT_DOUBLE_EQ(widthOf("22.25"), 22.25);
    // Two disabled fields may share a source and a heading.
    EXPECT_EQ(load(kExcel, document(R"(format="excel")", R"(<Field source="notes" name="N" enabled="false"/>
<Field source="notes" name="N" enabled="false"/><Field source="notes" name="N"/>)"),
                   kExcelExport)
                  .fields.size(),
              2u);  // notes and the automatic EDM column
    for (const char* source : {"uuid", "status", "ext_int_1", "ext_float_3", "ext_text_5", "ext_bool_5",
                               "effective_basis", "gps_accuracy_method"}) {
        EXPECT_TRUE(isKnownExportSource(source)) << source;
    }
    // Near misses: a number must lie within its group, as ext_bool_5 is known and ext_bool_6 is
    // not, and a name is matched whole, so a trailing blank makes EDM unknown.
    for (const char* source : {"", "ext_int_0", "ext_bool_6", "ext_date_1", "EDM ", "image_4"}) {
        EXPECT_FALSE(isKnownExportSource(source)) << source;
    }
    EXPECT_TRUE(isImageExportSource("image_3"));
    EXPECT_FALSE(isImageExportSource("Image_3"));
}

TEST_F(ExportDefinitions, TheActiveSetsCopyWins) {
    const fs::path assets = dir_ / "assets";
    const fs::path set = dir_ / "data" / "configuration" / "config-A";
    test::writeFile(assets / kExcel, document(R"(format="excel" name="Delivered")"));
    test::writeFile(assets / kAccess, document(R"(format="access")"));
    // Only the Excel definition goes into the set, so the Access one has to come from the assets
    // folder.
    test::writeFile(set / kExcel, document(R"(format="excel" name="Deployed")"));
    test::writeFile(dir_ / "data" / "configuration" / "active.txt", "config-A");
    prepareDataFolders(assets, dir_ / "data");
    EXPECT_EQ(loadExportDefinition(assets / kExcel, kExcelExport).name, "Deployed");
    EXPECT_EQ(loadExportDefinition(assets / kAccess, kAccessExport).name, "Inspections");  // the set has none
    // The pointer now climbs out of the configuration folder and is refused. The export loader
    // reports this with its own sentence for unreadable XML.
    test::writeFile(dir_ / "data" / "configuration" / "active.txt", "../config-A");
    EXPECT_THAT([&] { loadExportDefinition(assets / kExcel, kExcelExport); },
                test::ThrowsWithText("Cannot read export XML. Check file permissions and XML syntax."));
    // The folders would outlast this test and its temporary directory, so they are cleared for
    // later tests. EXPECT instead of ASSERT above lets a failed check still reach this line.
    prepareDataFolders({}, {});
}

// The definitions delivered in the assets folder load in their own modes, so
// that the documents in use can always be kept as a set of their own.
TEST(ExportDefinitionsDelivered, Load) {
    // Folders left by an earlier test could redirect the lookup to a set's copy, and the delivered
    // files would go untested.
    prepareDataFolders({}, {});
    const fs::path assets = test::testDataPath("../assets");
    const ExportDefinition excel = loadExportDefinition(assets / kExcel, kExcelExport);
    EXPECT_EQ(excel.name, "Inspections");
    EXPECT_GT(excel.fields.size(), 20u);
    const ExportDefinition access = loadExportDefinition(assets / kAccess, kAccessExport);
    // Disabled fields are not in these counts. Enabling or adding a field in just one of the two
    // files breaks the difference of 4.
    EXPECT_EQ(access.fields.size(), excel.fields.size() + 4);  // the pictures
}

}  // namespace
