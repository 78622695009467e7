#include "Configuration/ConfigXml.h"

#include "Core/Files.h"
#include "Platform/XmlReader.h"

#include <stdexcept>
#include <string_view>

namespace pole {

namespace {

constexpr const char* kUnreadable = "Invalid or unreadable configuration XML.";

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

bool isBlank(std::string_view text) { return text.find_first_not_of(" \r\n\t") == std::string_view::npos; }

// The XML declaration is a node of its own for the size limit, as every other
// node is; the reader layer does not report it, so it is counted here.
bool startsWithDeclaration(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text.size() >= 6 && text.starts_with("<?xml") &&
           (text[5] == ' ' || text[5] == '\t' || text[5] == '\r' || text[5] == '\n');
}

}  // namespace

ConfigXmlDocument readConfigXml(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = readFileBounded(path);
    } catch (const std::exception&) {
        fail(kUnreadable);
    }
    const bool declared = startsWithDeclaration(bytes);
    try {
        XmlReader reader = XmlReader::fromBytes(std::move(bytes));
        ConfigXmlDocument document;
        bool rootSeen = false;
        // The element whose text is being collected: none, the root, or the last child.
        enum class Open { None, Root, Child } open = Open::None;
        int nodes = declared ? 1 : 0;

        while (reader.read()) {
            if (++nodes > kConfigXmlNodeLimit) fail("Configuration XML is too large.");
            switch (reader.nodeType()) {
                case XmlNodeType::Element: {
                    if (reader.depth() > 1) fail("Nested configuration entries are not supported.");
                    ConfigXmlNode node;
                    node.name = reader.localName();
                    for (const XmlAttribute& attribute : reader.attributes()) {
                        if (!node.attributes.emplace(attribute.localName, attribute.value).second) {
                            fail("Duplicate XML attribute.");
                        }
                    }
                    const bool empty = reader.isEmptyElement();
                    if (reader.depth() == 0) {
                        if (rootSeen) fail("Multiple XML roots.");
                        rootSeen = true;
                        document.root = std::move(node);
                        open = empty ? Open::None : Open::Root;
                    } else {
                        document.children.push_back(std::move(node));
                        open = empty ? Open::None : Open::Child;
                    }
                    break;
                }
                case XmlNodeType::EndElement:
                    open = Open::None;
                    break;
                case XmlNodeType::Text:
                case XmlNodeType::CData:
                case XmlNodeType::Whitespace:
                    if (open == Open::Root) {
                        document.root.text += reader.value();
                    } else if (open == Open::Child) {
                        document.children.back().text += reader.value();
                    } else if (!isBlank(reader.value())) {
                        fail("Unexpected XML text.");
                    }
                    break;
                case XmlNodeType::Comment:
                case XmlNodeType::ProcessingInstruction:
                    break;
            }
        }
        if (!rootSeen) fail("Empty configuration XML.");
        return document;
    } catch (const XmlError&) {
        // Bytes that are not valid in the document's encoding included.
        fail(kUnreadable);
    }
}

}  // namespace pole
