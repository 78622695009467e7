#pragma once

#include "Core/Inspection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The default map style a GeoPackage export carries, as a QGIS style document
// and as a Styled Layer Descriptor 1.0.0 document: black dots, red dots for
// REJECT and DANGER poles, the export headings as field aliases and a form
// with one tab for the text fields and one image preview tab per image field.
// Each text is one line; only the preview code inside the QGIS document holds
// line feeds.
struct QgisStyle {
    std::string qml;
    std::string sld;
};

// Both style texts of the table whose feature id column has the given name.
QgisStyle writeQgisStyle(const ExportTable& table, std::string_view featureIdColumn);
// The same from the definition and the ids of the REJECT and DANGER records,
// in feature order.
QgisStyle writeQgisStyle(const ExportDefinition& definition, const std::vector<std::int64_t>& flagged,
                         std::string_view featureIdColumn);

// Whether the record's disposition is "REJECT" or "DANGER": a red dot.
bool isFlaggedInspection(const Inspection& record);

// One QGIS marker symbol: a 2.4 mm circle without outline, red or black.
std::string qgisMarkerSymbol(std::string_view name, bool red);

// One SLD point symbolizer: a circle of size 7 filled with the colour.
std::string sldPointSymbolizer(std::string_view fillColour);

// One field of the attribute form, by its position in the definition.
std::string qgisEditorFields(const ExportField& field, std::size_t index);

// The QML code that previews the bytes of one image field. The source is
// written into an expression unescaped, so only the four image export
// sources are accepted; any other throws std::invalid_argument "Not an image
// export source.".
std::string qgisImagePreviewQml(std::string_view source);

// The text as a double-quoted QML string literal.
std::string quoteQmlString(std::string_view text);

// The text with &, <, >, " and ' replaced by their XML entities; every other
// byte is copied.
std::string escapeXml(std::string_view text);

// True when a field's source is "disposition".
bool hasDispositionField(const std::vector<ExportField>& fields);

}  // namespace pole
