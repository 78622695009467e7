/*
 * Reads brand catalogues and inspection codes from XML, each in one strict forward pass. The load
 * functions first let resolveConfigurationFile swap in the active set's file, then call a reader,
 * which checks structure, codes and texts as it goes and throws at the first fault. The load
 * functions turn that fault, or an XmlError, into one sentence for the user, so a caller gets a
 * complete list or an exception. Path resolution stands before the try block, so its own errors
 * pass through unchanged.
 */
#include "Configuration/BrandCatalogs.h"

#include "Configuration/ActiveConfiguration.h"
#include "Core/Files.h"
#include "Core/Text.h"
#include "Platform/XmlReader.h"

#include <set>
#include <stdexcept>
#include <string_view>

namespace pole {

namespace {

// Any fault of a catalogue; each reader turns it into its own sentence.
struct CatalogFault {};

// Being noreturn, it lets the checks below serve as guards: code after a failed check, such as
// reading through the id pointer in readCodes, is not reached.
[[noreturn]] void fault() { throw CatalogFault{}; }

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The element names in which the two brand catalogues differ; the rest of their layout is shared.
struct CatalogFormat {
    const char* root;
    const char* entry;
};

BrandCatalog readBrands(const std::filesystem::path& path, const std::string& category, const CatalogFormat& format) {
    BrandCatalog catalog;
    catalog.category = category;
    XmlReader reader = XmlReader::fromFile(path, kConfigurationFileLimit);
    std::set<std::string> codes;
    bool rootSeen = false;
    while (reader.read()) {
        switch (reader.nodeType()) {
            case XmlNodeType::Element:
                if (reader.depth() == 0) {
                    if (rootSeen || reader.localName() != format.root) fault();
                    rootSeen = true;
                    if (const std::string* source = reader.attribute("source")) catalog.source = *source;
                    if (const std::string* version = reader.attribute("version")) catalog.version = *version;
                } else if (reader.depth() == 1 && reader.localName() == format.entry) {
                    Brand brand;
                    // A missing attribute leaves its field empty, which the checks below refuse,
                    // so absent and empty values need no separate handling.
                    if (const std::string* code = reader.attribute("code")) brand.code = *code;
                    if (const std::string* name = reader.attribute("name")) brand.name = *name;
                    if (!isCatalogCode(brand.code)) fault();
                    // The limit counts bytes, not characters. The name is stored with any blanks
                    // around it.
                    if (brand.name.empty() || brand.name.size() > 512 || isBlank(brand.name)) fault();
                    // insert reports false for a code already present, so a repeated code fails
                    // the whole catalogue even when the names agree.
                    if (!codes.insert(brand.code).second) fault();
                    catalog.brands.push_back(std::move(brand));
                } else {
                    fault();
                }
                break;
            case XmlNodeType::Text:
            case XmlNodeType::CData:
                // Indentation between elements is fine, but stray words there are a fault.
                if (!isBlank(reader.value())) fault();
                break;
            default:
                break;
        }
    }
    if (!rootSeen || catalog.brands.empty()) fault();
    return catalog;
}

// A definition can arrive in several nodes, so id and definition carry one entry from its start
// element to its end element, where it is checked and stored.
InspectionCodeList readCodes(const std::filesystem::path& path) {
    XmlReader reader = XmlReader::fromFile(path, kConfigurationFileLimit);
    InspectionCodeList codes;
    bool rootSeen = false;
    std::string id;
    std::string definition;
    while (reader.read()) {
        switch (reader.nodeType()) {
            case XmlNodeType::Element:
                if (reader.depth() == 0) {
                    if (rootSeen || reader.localName() != "PoleInspectionCodes") fault();
                    rootSeen = true;
                } else if (reader.depth() == 1 && reader.localName() == "Code" && !reader.isEmptyElement()) {
                    const std::string* code = reader.attribute("id");
                    if (code == nullptr || !isCatalogCode(*code)) fault();
                    id = *code;
                    definition.clear();
                } else {
                    fault();
                }
                break;
            case XmlNodeType::Text:
            case XmlNodeType::CData:
            case XmlNodeType::Whitespace:
                // Depth 2 is the inside of a Code element. Whitespace nodes are appended as well,
                // since dropping them could run the words of a split definition together.
                if (reader.depth() == 2) {
                    definition += reader.value();
                } else if (!isBlank(reader.value())) {
                    fault();
                }
                break;
            case XmlNodeType::EndElement:
                // Depth 1 is the end of a Code element; the root's own end has depth 0 and is
                // passed over.
                if (reader.depth() == 1) {
                    // The length is measured before trimming, so surrounding blanks count towards
                    // the 512 bytes.
                    if (isBlank(definition) || definition.size() > 512) fault();
                    std::string trimmed = trimWhitespace(definition);
                    bool repeated = false;
                    // The same id with the same trimmed definition is stored once; with a
                    // different definition it is a fault. Scanning the list keeps the file's
                    // order, which a sorted container would lose.
                    for (const auto& [code, meaning] : codes) {
                        if (code != id) continue;
                        if (meaning != trimmed) fault();
                        repeated = true;
                    }
                    if (!repeated) codes.emplace_back(id, std::move(trimmed));
                }
                break;
            default:
                break;
        }
    }
    if (!rootSeen || codes.empty()) fault();
    return codes;
}

}  // namespace

// Only upper-case letters count: "AB-1" passes, "ab-1" does not.
bool isCatalogCode(const std::string& code) {
    if (code.empty() || code.size() > 16) return false;
    for (const char c : code) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

BrandCatalog loadBrandCatalog(const std::filesystem::path& path, const std::string& category) {
    const std::filesystem::path resolved = resolveConfigurationFile(path);
    try {
        if (category == "species") return readBrands(resolved, category, {"PoleSpecies", "Species"});
        if (category == "preservative") return readBrands(resolved, category, {"PolePreservatives", "Preservative"});
        // A category other than these two ends in the same sentence as a damaged file.
        fault();
    } catch (const CatalogFault&) {
    } catch (const XmlError&) {
    }
    // Both empty handlers fall through to here. The name comes from the resolved path, so it is
    // that of the file read.
    throw std::runtime_error("Cannot load " + resolved.filename().string() +
                             ". Check XML syntax, unique codes, names, and file permissions.");
}

InspectionCodeList loadInspectionCodes(const std::filesystem::path& path) {
    const std::filesystem::path resolved = resolveConfigurationFile(path);
    try {
        return readCodes(resolved);
    } catch (const CatalogFault&) {
    } catch (const XmlError&) {
    }
    throw std::runtime_error("Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.");
}

}  // namespace pole
