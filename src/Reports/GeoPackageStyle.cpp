#include "Reports/GeoPackageStyle.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/XmlEscape.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace pole {

namespace {

using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// An element whose attribute values are already escaped; without content it
// is written self-closing.
std::string element(std::string_view name, Attributes attributes, std::string_view content = {}) {
    std::string out = "<";
    out += name;
    for (const auto& [attribute, value] : attributes) {
        out += ' ';
        out += attribute;
        out += "=\"";
        out += value;
        out += '"';
    }
    if (content.empty()) return out + "/>";
    out += '>';
    out += content;
    out += "</";
    out += name;
    out += '>';
    return out;
}

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kFlaggedRule = "REJECT / DANGER";
constexpr const char* kOtherRule = "Other poles";

std::vector<std::int64_t> flaggedRecords(const ExportTable& table) {
    std::vector<std::int64_t> ids;
    for (const Inspection& record : table.records) {
        if (isFlaggedInspection(record)) ids.push_back(record.id);
    }
    return ids;
}

std::string qgisRuleFilter(bool dispositionColumn, const std::vector<std::int64_t>& flagged) {
    if (dispositionColumn) return "coalesce(upper(trim(\"disposition\")), '') IN ('REJECT','DANGER')";
    if (flagged.empty()) return "FALSE";
    std::string filter = "$id IN (";
    for (std::size_t i = 0; i < flagged.size(); ++i) {
        if (i > 0) filter += ',';
        filter += std::to_string(flagged[i]);
    }
    return filter + ")";
}

std::string sldEquals(std::string_view first, std::string_view second) {
    return element("ogc:PropertyIsEqualTo", {}, std::string(first) + std::string(second));
}

std::string sldFilter(bool dispositionColumn, const std::vector<std::int64_t>& flagged,
                      std::string_view featureIdColumn) {
    if (dispositionColumn) {
        const std::string property = element("ogc:PropertyName", {}, "disposition");
        return element("ogc:Or", {},
                       sldEquals(property, element("ogc:Literal", {}, "REJECT")) +
                           sldEquals(property, element("ogc:Literal", {}, "DANGER")));
    }
    if (flagged.empty()) return sldEquals(element("ogc:Literal", {}, "1"), element("ogc:Literal", {}, "0"));
    const std::string property = element("ogc:PropertyName", {}, escapeXml(featureIdColumn));
    std::string comparisons;
    for (const std::int64_t id : flagged) {
        comparisons += sldEquals(property, element("ogc:Literal", {}, std::to_string(id)));
    }
    return flagged.size() == 1 ? comparisons : element("ogc:Or", {}, comparisons);
}

std::string qml(const ExportDefinition& definition, const std::vector<std::int64_t>& flagged) {
    const std::vector<ExportField>& fields = definition.fields;
    const std::string rules =
        element("rules", {},
                element("rule", {{"symbol", "1"},
                                 {"filter", escapeXml(qgisRuleFilter(hasDispositionField(fields), flagged))},
                                 {"label", kFlaggedRule}}) +
                    element("rule", {{"symbol", "0"}, {"filter", "ELSE"}, {"label", kOtherRule}}));
    const std::string renderer =
        element("renderer-v2", {{"type", "RuleRenderer"}, {"symbollevels", "0"}},
                rules + element("symbols", {}, qgisMarkerSymbol("0", false) + qgisMarkerSymbol("1", true)));

    std::string configuration;
    std::string aliases;
    std::string textTab;
    std::string imageTabs;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ExportField& field = fields[i];
        const std::string source = escapeXml(field.source);
        const std::string heading = escapeXml(field.name);
        const bool image = isImageExportSource(field.source);
        configuration += element("field", {{"name", source}},
                                 element("editWidget", {{"type", image ? "Binary" : "TextEdit"}},
                                         element("config", {}, element("Option", {}))));
        aliases += element("alias", {{"field", source}, {"index", std::to_string(i)}, {"name", heading}});
        if (!image) {
            textTab += qgisEditorFields(field, i);
            continue;
        }
        imageTabs +=
            element("attributeEditorContainer",
                    {{"name", heading}, {"type", "Tab"}, {"groupBox", "0"}, {"columnCount", "1"}, {"showLabel", "1"}},
                    element("attributeEditorQmlElement", {{"name", "Image preview"}, {"showLabel", "0"}},
                            escapeXml(qgisImagePreviewQml(field.source))) +
                        qgisEditorFields(field, i));
    }
    const std::string form = element(
        "attributeEditorForm", {},
        element("attributeEditorContainer",
                {{"name", "Inspection"}, {"type", "Tab"}, {"groupBox", "0"}, {"columnCount", "1"}, {"showLabel", "1"}},
                textTab) +
            imageTabs);
    return kDeclaration +
           element("qgis", {{"version", "3.34.0"}, {"styleCategories", "AllStyleCategories"}},
                   renderer + element("fieldConfiguration", {}, configuration) + element("aliases", {}, aliases) +
                       element("editorlayout", {}, "tablayout") + form + element("layerGeometryType", {}, "0"));
}

std::string sld(const ExportDefinition& definition, const std::vector<std::int64_t>& flagged,
                std::string_view featureIdColumn) {
    const std::string filter = sldFilter(hasDispositionField(definition.fields), flagged, featureIdColumn);
    const std::string featureTypeStyle = element(
        "FeatureTypeStyle", {},
        element("Rule", {},
                element("Name", {}, kFlaggedRule) + element("ogc:Filter", {}, filter) + sldPointSymbolizer("#ff0000")) +
            element("Rule", {},
                    element("Name", {}, kOtherRule) + element("ElseFilter", {}) + sldPointSymbolizer("#000000")));
    return kDeclaration +
           element("StyledLayerDescriptor",
                   {{"version", "1.0.0"},
                    {"xmlns", "http://www.opengis.net/sld"},
                    {"xmlns:ogc", "http://www.opengis.net/ogc"}},
                   element("NamedLayer", {},
                           element("Name", {}, escapeXml(definition.name)) +
                               element("UserStyle", {}, element("Name", {}, "ZUNO VESK") + featureTypeStyle)));
}

}  // namespace

QgisStyle writeQgisStyle(const ExportTable& table, std::string_view featureIdColumn) {
    return writeQgisStyle(table.definition, flaggedRecords(table), featureIdColumn);
}

QgisStyle writeQgisStyle(const ExportDefinition& definition, const std::vector<std::int64_t>& flagged,
                         std::string_view featureIdColumn) {
    return QgisStyle{qml(definition, flagged), sld(definition, flagged, featureIdColumn)};
}

bool isFlaggedInspection(const Inspection& record) {
    const std::string& disposition = inspectionFieldValue(record, "disposition");
    return disposition == "REJECT" || disposition == "DANGER";
}

std::string qgisMarkerSymbol(std::string_view name, bool red) {
    const auto option = [](std::string_view key, std::string_view value) {
        return element("Option", {{"name", key}, {"type", "QString"}, {"value", value}});
    };
    return element(
        "symbol", {{"type", "marker"}, {"name", name}, {"alpha", "1"}},
        element("layer", {{"class", "SimpleMarker"}, {"enabled", "1"}, {"pass", "0"}},
                element("Option", {{"type", "Map"}},
                        option("name", "circle") + option("color", red ? "255,0,0,255" : "0,0,0,255") +
                            option("outline_style", "no") + option("size", "2.4") + option("size_unit", "MM"))));
}

std::string sldPointSymbolizer(std::string_view fillColour) {
    return element("PointSymbolizer", {},
                   element("Graphic", {},
                           element("Mark", {},
                                   element("WellKnownName", {}, "circle") +
                                       element("Fill", {}, element("CssParameter", {{"name", "fill"}}, fillColour))) +
                               element("Size", {}, "7")));
}

std::string qgisEditorFields(const ExportField& field, std::size_t index) {
    return element("attributeEditorField",
                   {{"name", escapeXml(field.source)}, {"index", std::to_string(index)}, {"showLabel", "1"}});
}

std::string qgisImagePreviewQml(std::string_view source) {
    // The source goes into the expression as it is; a name of our own choosing
    // is the only thing that may stand there.
    if (!isImageExportSource(source)) throw std::invalid_argument("Not an image export source.");
    const std::string expression = "coalesce(to_base64(\"" + std::string(source) + "\"), '')";
    return "import QtQuick 2.0\n"
           "Rectangle {\n"
           " implicitWidth: 480; implicitHeight: 320; width: 480; height: 320; color: \"white\"\n"
           " property string imageBytes: expression.evaluate(" +
           quoteQmlString(expression) +
           ")\n"
           " property string imageMime: imageBytes.indexOf(\"iVBOR\") === 0 ? \"image/png\" : "
           "(imageBytes.indexOf(\"/9j/\") === 0 ? \"image/jpeg\" : \"image/bmp\")\n"
           " Image { anchors.fill: parent; anchors.margins: 4; fillMode: Image.PreserveAspectFit; "
           "autoTransform: true; sourceSize.width: 1600; source: parent.imageBytes.length ? \"data:\" + "
           "parent.imageMime + \";base64,\" + parent.imageBytes : \"\" }\n"
           " Text { anchors.centerIn: parent; text: \"No image for this inspection\"; color: \"#555555\"; "
           "visible: !parent.imageBytes.length }\n"
           "}\n";
}

std::string quoteQmlString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string escapeXml(std::string_view text) {
    static constexpr XmlEscaping kStyleText{.quote = true, .apostrophe = true};
    return xmlEscaped(text, kStyleText);
}

bool hasDispositionField(const std::vector<ExportField>& fields) {
    for (const ExportField& field : fields) {
        if (field.source == "disposition") return true;
    }
    return false;
}

}  // namespace pole
