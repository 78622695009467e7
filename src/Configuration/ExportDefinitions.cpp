#include "Configuration/ExportDefinitions.h"

#include "Configuration/ActiveConfiguration.h"
#include "Core/Files.h"
#include "Core/Text.h"
#include "Platform/XmlReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace pole {

namespace {

constexpr const char* kCannotRead = "Cannot read export XML. Check file permissions and XML syntax.";

[[noreturn]] void fail(const std::string& sentence) { throw std::runtime_error(sentence); }

bool isCustomFieldColumn(std::string_view source) {
    if (!source.starts_with("ext_")) return false;
    source.remove_prefix(4);
    for (const std::string_view family : {"int_", "float_", "text_", "bool_"}) {
        if (source.starts_with(family)) {
            source.remove_prefix(family.size());
            return source.size() == 1 && source[0] >= '1' && source[0] <= '5';
        }
    }
    return false;
}

bool parseBoolean(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    fail("Export XML boolean values must be true or false.");
}

// The whole text one finite number: digits, a fraction, an exponent, a
// leading minus sign; no plus sign, blanks or hexadecimal.
bool parseWidth(const std::string& text, double& width) {
    if (text.empty() || text.front() == '+') return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, width, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(width);
}

bool hasAnyOf(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

// Attributes by local name, walked in byte order of their names; the first
// outside the allowed names is reported.
std::map<std::string, std::string> collectAttributes(const XmlReader& reader) {
    std::map<std::string, std::string> attributes;
    for (const XmlAttribute& attribute : reader.attributes()) attributes[attribute.localName] = attribute.value;
    // A namespace declaration is an attribute like any other here, and none
    // is among the allowed names.
    for (const XmlAttribute& declaration : reader.namespaceDeclarations()) {
        attributes[declaration.localName] = declaration.value;
    }
    return attributes;
}

void refuseUnknown(const std::map<std::string, std::string>& attributes,
                   std::initializer_list<std::string_view> allowed, const char* prefix) {
    for (const auto& [name, value] : attributes) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) fail(prefix + name);
    }
}

const std::string* find(const std::map<std::string, std::string>& attributes, const char* name) {
    const auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

struct DefinitionReader {
    std::int32_t mode;
    ExportDefinition definition;
    std::set<std::string> sources;
    std::set<std::string> headings;  // lower-cased A to Z
    bool edmSeen = false;
    bool rootSeen = false;

    void applyRoot(const std::map<std::string, std::string>& attributes) {
        refuseUnknown(attributes, {"format", "name", "records", "freezeHeader", "autoFilter"},
                      "Unknown export option: ");
        const std::string* format = find(attributes, "format");
        const std::string expected = mode == kExcelExport ? "excel" : "access";
        if (format == nullptr || *format != expected) fail("Export XML format does not match the selected export.");
        if (const std::string* name = find(attributes, "name")) definition.name = *name;
        if (const std::string* records = find(attributes, "records")) {
            if (*records != "all" && *records != "saved") fail("Export records must be all or saved.");
            definition.records = *records;
        }
        if (const std::string* freeze = find(attributes, "freezeHeader"))
            definition.freezeHeader = parseBoolean(*freeze);
        if (const std::string* filter = find(attributes, "autoFilter")) definition.autoFilter = parseBoolean(*filter);
    }

    void applyField(const std::map<std::string, std::string>& attributes) {
        refuseUnknown(attributes, {"source", "name", "enabled", "width"}, "Unknown Field option: ");
        const std::string* sourceText = find(attributes, "source");
        const std::string* nameText = find(attributes, "name");
        const std::string source = sourceText ? *sourceText : std::string();
        const std::string heading = nameText ? *nameText : std::string();
        if (!isKnownExportSource(source)) fail("Unknown export source: " + source);
        if (mode == kExcelExport && isImageExportSource(source)) fail("Excel export does not support image fields.");
        if (source == "EDM") edmSeen = true;
        if (const std::string* enabled = find(attributes, "enabled"); enabled && !parseBoolean(*enabled)) return;

        if (heading.empty() || heading.size() > 64 || hasAnyOf(heading, "[]!.\r\n")) {
            fail("Invalid export column name.");
        }
        const bool newSource = sources.insert(source).second;
        const bool newHeading = headings.insert(asciiLower(heading)).second;
        if (!newSource || !newHeading) fail("Duplicate export source or column name.");

        double width = 22.0;
        if (const std::string* widthText = find(attributes, "width")) {
            if (!parseWidth(*widthText, width) || width < 5.0 || width > 80.0) {
                fail("Column width must be between 5 and 80.");
            }
        }
        definition.fields.push_back(ExportField{source, heading, width});
    }
};

// The file to read (the active set's copy when it holds one) and its reader;
// any failure on the way, a broken set pointer included, is one sentence.
std::pair<std::filesystem::path, XmlReader> openDefinition(const std::filesystem::path& path) {
    try {
        std::filesystem::path resolved = resolveConfigurationFile(path);
        XmlReader reader = XmlReader::fromFile(resolved, kConfigurationFileLimit);
        return {std::move(resolved), std::move(reader)};
    } catch (const std::exception&) {
        fail(kCannotRead);
    }
}

}  // namespace

bool isImageExportSource(std::string_view source) noexcept {
    return source == "decay_diagram" || source == "image_1" || source == "image_2" || source == "image_3";
}

bool isKnownExportSource(std::string_view source) noexcept {
    return std::find(kExportSourceColumns.begin(), kExportSourceColumns.end(), source) != kExportSourceColumns.end() ||
           source == "uuid" || source == "status" || source == "EDM" || isCustomFieldColumn(source);
}

ExportDefinition loadExportDefinition(const std::filesystem::path& path, std::int32_t mode) {
    auto [resolved, reader] = openDefinition(path);
    DefinitionReader state{mode, {}, {}, {}, false, false};
    state.definition.format = mode;

    for (;;) {
        bool more = false;
        try {
            more = reader.read();
        } catch (const XmlError&) {
            fail(kCannotRead);
        }
        if (!more) break;
        switch (reader.nodeType()) {
            case XmlNodeType::Element: {
                const auto attributes = collectAttributes(reader);
                if (reader.depth() == 0) {
                    if (state.rootSeen || reader.localName() != "Export") fail("Export XML must have one Export root.");
                    state.rootSeen = true;
                    state.applyRoot(attributes);
                } else if (reader.depth() == 1 && reader.localName() == "Field") {
                    state.applyField(attributes);
                } else {
                    fail("Unexpected element in export XML.");
                }
                break;
            }
            case XmlNodeType::Text:
            case XmlNodeType::CData:
            case XmlNodeType::Whitespace:
                if (!trimWhitespace(reader.value()).empty()) fail("Unexpected text in export XML.");
                break;
            default:
                break;
        }
    }

    ExportDefinition& definition = state.definition;
    const std::string fileName = resolved.filename().string();
    if (state.rootSeen && !state.edmSeen && state.headings.count("edm") == 0 &&
        (fileName == "ExcelExportFields.xml" || fileName == "AccessExportFields.xml")) {
        definition.fields.push_back(ExportField{"EDM", "EDM", 22.0});
    }
    if (!state.rootSeen || definition.fields.empty()) fail("Export XML must enable at least one field.");
    const std::size_t nameLimit = mode == kExcelExport ? 31 : 64;
    if (definition.name.empty() || definition.name.size() > nameLimit || hasAnyOf(definition.name, "[]:*?/\\!.\r\n")) {
        fail("Invalid worksheet/table name.");
    }
    return definition;
}

}  // namespace pole
