#include "Reports/GeoPackageStyle.h"

#include "ExportFixtures.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pole {
namespace {

using test::messageOf;

Inspection recordWith(std::int64_t id, const char* disposition) {
    Inspection record;
    record.id = id;
    if (disposition != nullptr) record.fields["disposition"] = disposition;
    return record;
}

ExportTable styledTable(std::vector<std::pair<std::string, std::string>> fields, std::vector<Inspection> records) {
    ExportTable table;
    table.definition = test::accessDefinition(fields, "Poles & Co");
    for (const ExportField& field : table.definition.fields) table.columnNames.push_back(field.name);
    table.records = std::move(records);
    table.rows.resize(table.records.size(), std::vector<std::string>(fields.size()));
    return table;
}

std::string preview(const std::string& source) {
    return "import QtQuick 2.0\n"
           "Rectangle {\n"
           " implicitWidth: 480; implicitHeight: 320; width: 480; height: 320; color: \"white\"\n"
           " property string imageBytes: expression.evaluate(\"coalesce(to_base64(\\\"" +
           source +
           "\\\"), '')\")\n"
           " property string imageMime: imageBytes.indexOf(\"iVBOR\") === 0 ? \"image/png\" : "
           "(imageBytes.indexOf(\"/9j/\") === 0 ? \"image/jpeg\" : \"image/bmp\")\n"
           " Image { anchors.fill: parent; anchors.margins: 4; fillMode: Image.PreserveAspectFit; autoTransform: true; "
           "sourceSize.width: 1600; source: parent.imageBytes.length ? \"data:\" + parent.imageMime + \";base64,\" + "
           "parent.imageBytes : \"\" }\n"
           " Text { anchors.centerIn: parent; text: \"No image for this inspection\"; color: \"#555555\"; "
           "visible: !parent.imageBytes.length }\n"
           "}\n";
}

std::string symbol(const char* name, const char* colour) {
    return std::string("<symbol type=\"marker\" name=\"") + name +
           "\" alpha=\"1\"><layer class=\"SimpleMarker\" enabled=\"1\" pass=\"0\"><Option type=\"Map\">"
           "<Option name=\"name\" type=\"QString\" value=\"circle\"/>"
           "<Option name=\"color\" type=\"QString\" value=\"" +
           colour +
           "\"/>"
           "<Option name=\"outline_style\" type=\"QString\" value=\"no\"/>"
           "<Option name=\"size\" type=\"QString\" value=\"2.4\"/>"
           "<Option name=\"size_unit\" type=\"QString\" value=\"MM\"/></Option></layer></symbol>";
}

std::string pointSymbolizer(const char* colour) {
    return std::string(
               "<PointSymbolizer><Graphic><Mark><WellKnownName>circle</WellKnownName><Fill>"
               "<CssParameter name=\"fill\">") +
           colour +
           "</CssParameter></Fill></Mark><Size>7</Size></Graphic>"
           "</PointSymbolizer>";
}

std::string equalTo(const std::string& left, const std::string& right) {
    return "<ogc:PropertyIsEqualTo>" + left + right + "</ogc:PropertyIsEqualTo>";
}
std::string literal(const std::string& text) { return "<ogc:Literal>" + text + "</ogc:Literal>"; }
std::string property(const std::string& text) { return "<ogc:PropertyName>" + text + "</ogc:PropertyName>"; }

// The value of the first rule's filter attribute in the QML.
std::string qmlFilter(const std::string& qml) {
    const std::string start = "<rule symbol=\"1\" filter=\"";
    const std::size_t at = qml.find(start);
    if (at == std::string::npos) return "(no rule)";
    return qml.substr(at + start.size(), qml.find('"', at + start.size()) - at - start.size());
}

// The content of the SLD's ogc:Filter element.
std::string sldFilter(const std::string& sld) {
    const std::size_t at = sld.find("<ogc:Filter>");
    if (at == std::string::npos) return "(no filter)";
    return sld.substr(at + 12, sld.find("</ogc:Filter>") - at - 12);
}

TEST(GeoPackageStyle, BothDocumentsOfASmallTable) {
    const ExportTable table = styledTable({{"pole_number", "Pole"}, {"image_1", "A&B"}, {"notes", "Notes"}},
                                          {recordWith(5, "REJECT"), recordWith(7, "reject"), recordWith(8, "REJECT "),
                                           recordWith(9, "DANGER"), recordWith(10, nullptr)});
    const QgisStyle style = writeQgisStyle(table, "fid");

    const auto field = [](const char* source, const char* widget) {
        return std::string("<field name=\"") + source + "\"><editWidget type=\"" + widget +
               "\"><config><Option/></config></editWidget></field>";
    };
    const std::string tab = " type=\"Tab\" groupBox=\"0\" columnCount=\"1\" showLabel=\"1\">";
    EXPECT_EQ(
        style.qml,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><qgis version=\"3.34.0\" styleCategories=\"AllStyleCategories\">"
        "<renderer-v2 type=\"RuleRenderer\" symbollevels=\"0\"><rules>"
        "<rule symbol=\"1\" filter=\"$id IN (5,9)\" label=\"REJECT / DANGER\"/>"
        "<rule symbol=\"0\" filter=\"ELSE\" label=\"Other poles\"/></rules>"
        "<symbols>" +
            symbol("0", "0,0,0,255") + symbol("1", "255,0,0,255") +
            "</symbols></renderer-v2>"
            "<fieldConfiguration>" +
            field("pole_number", "TextEdit") + field("image_1", "Binary") + field("notes", "TextEdit") +
            "</fieldConfiguration>"
            "<aliases><alias field=\"pole_number\" index=\"0\" name=\"Pole\"/>"
            "<alias field=\"image_1\" index=\"1\" name=\"A&amp;B\"/>"
            "<alias field=\"notes\" index=\"2\" name=\"Notes\"/></aliases>"
            "<editorlayout>tablayout</editorlayout><attributeEditorForm>"
            "<attributeEditorContainer name=\"Inspection\"" +
            tab +
            "<attributeEditorField name=\"pole_number\" index=\"0\" showLabel=\"1\"/>"
            "<attributeEditorField name=\"notes\" index=\"2\" showLabel=\"1\"/></attributeEditorContainer>"
            "<attributeEditorContainer name=\"A&amp;B\"" +
            tab + "<attributeEditorQmlElement name=\"Image preview\" showLabel=\"0\">" + escapeXml(preview("image_1")) +
            "</attributeEditorQmlElement><attributeEditorField name=\"image_1\" index=\"1\" showLabel=\"1\"/>"
            "</attributeEditorContainer></attributeEditorForm>"
            "<layerGeometryType>0</layerGeometryType></qgis>");
    EXPECT_EQ(style.sld,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><StyledLayerDescriptor version=\"1.0.0\" "
              "xmlns=\"http://www.opengis.net/sld\" xmlns:ogc=\"http://www.opengis.net/ogc\"><NamedLayer>"
              "<Name>Poles &amp; Co</Name><UserStyle><Name>ZUNO VESK</Name><FeatureTypeStyle>"
              "<Rule><Name>REJECT / DANGER</Name><ogc:Filter><ogc:Or>" +
                  equalTo(property("fid"), literal("5")) + equalTo(property("fid"), literal("9")) +
                  "</ogc:Or></ogc:Filter>" + pointSymbolizer("#ff0000") +
                  "</Rule>"
                  "<Rule><Name>Other poles</Name><ElseFilter/>" +
                  pointSymbolizer("#000000") +
                  "</Rule>"
                  "</FeatureTypeStyle></UserStyle></NamedLayer></StyledLayerDescriptor>");
    EXPECT_EQ(style.sld.find('\n'), std::string::npos);
    // Line feeds only inside the preview code.
    std::string outsidePreview = style.qml;
    outsidePreview.erase(outsidePreview.find("import QtQuick"), escapeXml(preview("image_1")).size());
    EXPECT_EQ(outsidePreview.find('\n'), std::string::npos);
}

TEST(GeoPackageStyle, RedDotFilters) {
    const std::string dispositionExpression =
        "coalesce(upper(trim(&quot;disposition&quot;)), &apos;&apos;) IN (&apos;REJECT&apos;,&apos;DANGER&apos;)";
    const std::string dispositionComparison = "<ogc:Or>" + equalTo(property("disposition"), literal("REJECT")) +
                                              equalTo(property("disposition"), literal("DANGER")) + "</ogc:Or>";
    const struct {
        const char* what;
        bool dispositionColumn;
        std::vector<Inspection> records;
        std::string featureId;
        std::string qml;
        std::string sld;
    } cases[] = {
        {"disposition column, whatever the records hold",
         true,
         {recordWith(5, "REJECT"), recordWith(6, "reject ")},
         "record_id",
         dispositionExpression,
         dispositionComparison},
        {"disposition column without records", true, {}, "fid", dispositionExpression, dispositionComparison},
        {"two flagged records",
         false,
         {recordWith(5, "REJECT"), recordWith(6, "OK"), recordWith(9, "DANGER")},
         "record_id",
         "$id IN (5,9)",
         "<ogc:Or>" + equalTo(property("record_id"), literal("5")) + equalTo(property("record_id"), literal("9")) +
             "</ogc:Or>"},
        {"one flagged record",
         false,
         {recordWith(-3, "DANGER"), recordWith(4, "Danger")},
         "_fid",
         "$id IN (-3)",
         equalTo(property("_fid"), literal("-3"))},
        {"lower case and blanks are not flagged",
         false,
         {recordWith(1, "reject"), recordWith(2, "REJECT "), recordWith(3, " DANGER"), recordWith(4, nullptr)},
         "fid",
         "FALSE",
         equalTo(literal("1"), literal("0"))},
        {"a feature id column needing escapes",
         false,
         {recordWith(8, "REJECT")},
         "a&\"b",
         "$id IN (8)",
         equalTo(property("a&amp;&quot;b"), literal("8"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> fields{{"pole_number", "Pole"}};
        if (c.dispositionColumn) fields.emplace_back("disposition", "Disposition");
        const QgisStyle style = writeQgisStyle(styledTable(fields, c.records), c.featureId);
        EXPECT_EQ(qmlFilter(style.qml), c.qml);
        EXPECT_EQ(sldFilter(style.sld), c.sld);
    }
}

TEST(GeoPackageStyle, FormTabsFollowTheDefinition) {
    const QgisStyle style = writeQgisStyle(
        styledTable({{"image_3", "Third"}, {"record_id", "Record"}, {"decay_diagram", "Drawing"}, {"EDM", "EDM"}}, {}),
        "record_id");
    const std::string tab = " type=\"Tab\" groupBox=\"0\" columnCount=\"1\" showLabel=\"1\">";
    const auto imageTab = [&](const char* heading, const char* source, const char* index) {
        return std::string("<attributeEditorContainer name=\"") + heading + "\"" + tab +
               "<attributeEditorQmlElement name=\"Image preview\" showLabel=\"0\">" + escapeXml(preview(source)) +
               "</attributeEditorQmlElement><attributeEditorField name=\"" + source + "\" index=\"" + index +
               "\" showLabel=\"1\"/></attributeEditorContainer>";
    };
    EXPECT_NE(
        style.qml.find("<attributeEditorForm><attributeEditorContainer name=\"Inspection\"" + tab +
                       "<attributeEditorField name=\"record_id\" index=\"1\" showLabel=\"1\"/>"
                       "<attributeEditorField name=\"EDM\" index=\"3\" showLabel=\"1\"/></attributeEditorContainer>" +
                       imageTab("Third", "image_3", "0") + imageTab("Drawing", "decay_diagram", "2") +
                       "</attributeEditorForm>"),
        std::string::npos)
        << style.qml;

    // Without text fields the text tab stays, empty.
    const QgisStyle images = writeQgisStyle(styledTable({{"image_2", "Photo"}}, {}), "fid");
    EXPECT_NE(images.qml.find("<attributeEditorForm><attributeEditorContainer name=\"Inspection\" type=\"Tab\" "
                              "groupBox=\"0\" columnCount=\"1\" showLabel=\"1\"/>" +
                              imageTab("Photo", "image_2", "0")),
              std::string::npos)
        << images.qml;
}

TEST(GeoPackageStyle, PreviewCodeOnlyForTheImageSources) {
    for (const char* source : {"image_1", "image_2", "image_3", "decay_diagram"}) {
        EXPECT_EQ(qgisImagePreviewQml(source), preview(source));
    }
    for (const char* source : {"notes", "image_4", "Image_1", "image_1\"), x(\"", "decay_diagram ", ""}) {
        EXPECT_THROW(qgisImagePreviewQml(source), std::invalid_argument) << source;
        EXPECT_EQ(messageOf([&] { qgisImagePreviewQml(source); }), "Not an image export source.");
    }
}

TEST(GeoPackageStyle, QuotingAndEscaping) {
    const struct {
        std::string in;
        std::string qml;
        std::string xml;
    } cases[] = {
        {"", "\"\"", ""},
        {"plain", "\"plain\"", "plain"},
        {"a\\b\"c", "\"a\\\\b\\\"c\"", "a\\b&quot;c"},
        {"line\nfeed\rreturn\ttab", "\"line\\nfeed\\rreturn\ttab\"", "line\nfeed\rreturn\ttab"},
        {"<&>'\"", "\"<&>'\\\"\"", "&lt;&amp;&gt;&apos;&quot;"},
        {std::string("\x01\x00\xC3\xA9", 4), std::string("\"\x01\x00\xC3\xA9\"", 6),
         std::string("\x01\x00\xC3\xA9", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteQmlString(c.in), c.qml) << c.in;
        EXPECT_EQ(escapeXml(c.in), c.xml) << c.in;
    }
    EXPECT_TRUE(hasDispositionField({{"notes", "N", 22}, {"disposition", "D", 22}}));
    EXPECT_FALSE(hasDispositionField({{"notes", "disposition", 22}}));
    EXPECT_FALSE(hasDispositionField({}));
}

}  // namespace
}  // namespace pole
