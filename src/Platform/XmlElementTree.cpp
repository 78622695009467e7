#include "Platform/XmlElementTree.h"

#include <fmt/format.h>

namespace pole {

XmlTreeBuilder::XmlTreeBuilder(const XmlTreeLimits& limits) : limits_(limits) {}

void XmlTreeBuilder::openElement(const std::string& name, const std::vector<XmlAttribute>& attributes, bool isEmpty) {
    if (++elements_ > limits_.maxElements) {
        throw XmlTreeError(XmlTreeFault::TooComplex, fmt::format("More than {} elements.", limits_.maxElements));
    }
    if (open_.size() >= limits_.maxDepth) {
        throw XmlTreeError(XmlTreeFault::TooComplex, fmt::format("More than {} levels of elements.", limits_.maxDepth));
    }
    XmlElement element;
    element.name = name;
    for (const XmlAttribute& attribute : attributes) {
        if (!element.attributes.emplace(attribute.localName, attribute.value).second) {
            throw XmlTreeError(XmlTreeFault::DuplicateAttribute,
                               fmt::format("Attribute {} given twice on {}.", attribute.localName, name));
        }
    }
    XmlElement* placed = nullptr;
    if (open_.empty()) {
        if (hasRoot_) throw XmlTreeError(XmlTreeFault::MultipleRoots, "A second root element.");
        hasRoot_ = true;
        root_ = std::move(element);
        placed = &root_;
    } else {
        // Only the innermost open element's children grow, so the pointers
        // kept for the outer ones stay valid.
        open_.back()->children.push_back(std::move(element));
        placed = &open_.back()->children.back();
    }
    if (!isEmpty) open_.push_back(placed);
}

void XmlTreeBuilder::addText(std::string_view text) {
    if (!open_.empty()) open_.back()->text += text;
}

void XmlTreeBuilder::closeElement() {
    if (open_.empty()) throw XmlTreeError(XmlTreeFault::Malformed, "An end tag with no element open.");
    open_.pop_back();
}

XmlElement XmlTreeBuilder::finish() {
    if (!hasRoot_ || !open_.empty()) throw XmlTreeError(XmlTreeFault::Incomplete, "The document ends early.");
    return std::move(root_);
}

namespace {

// Feeds one reader event to the builder.
void feed(const XmlReader& reader, XmlTreeBuilder& builder) {
    switch (reader.nodeType()) {
        case XmlNodeType::Element:
            builder.openElement(reader.localName(), reader.attributes(), reader.isEmptyElement());
            break;
        case XmlNodeType::EndElement:
            builder.closeElement();
            break;
        case XmlNodeType::Text:
        case XmlNodeType::CData:
        case XmlNodeType::Whitespace:
            builder.addText(reader.value());
            break;
        case XmlNodeType::Comment:
        case XmlNodeType::ProcessingInstruction:
            break;
    }
}

// The XML reader refuses a second root element as not well-formed, and it
// reads ahead, so the fault may come before the first root is delivered. A
// document it refuses is therefore read once more inside a wrapper element,
// where a second root is simply a second child: when the wrapper's second
// child comes before any other fault, the document has more than one root.
// The first root is built meanwhile under the same limits (one more element
// and level for the wrapper), so its own faults still come first.
bool hasSecondRoot(std::string_view document, const XmlTreeLimits& limits) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (document.starts_with(kBom)) document.remove_prefix(kBom.size());
    if (document.starts_with("<?xml") && document.size() > 5 &&
        (document[5] == ' ' || document[5] == '\t' || document[5] == '\r' || document[5] == '\n')) {
        const std::size_t end = document.find("?>");
        if (end == std::string_view::npos) return false;
        document.remove_prefix(end + 2);
    }
    std::string wrapped = "<w>";
    wrapped += document;
    wrapped += "</w>";
    XmlTreeBuilder builder({limits.maxBytes, limits.maxElements + 1, limits.maxDepth + 1});
    std::size_t roots = 0;
    try {
        XmlReader reader = XmlReader::fromBytes(std::move(wrapped));
        while (reader.read()) {
            const XmlNodeType type = reader.nodeType();
            if (reader.depth() == 1 && (type == XmlNodeType::Text || type == XmlNodeType::CData)) return false;
            feed(reader, builder);
            if (type == XmlNodeType::Element && reader.depth() == 1 && ++roots == 2) return true;
        }
    } catch (const XmlError&) {
    }
    return false;
}

}  // namespace

XmlElement parseXmlElementTree(std::string_view document, const XmlTreeLimits& limits) {
    if (document.empty() || document.size() > limits.maxBytes) {
        throw XmlTreeError(XmlTreeFault::EmptyOrTooLarge, fmt::format("The document has {} bytes; 1 to {} are read.",
                                                                      document.size(), limits.maxBytes));
    }
    try {
        XmlReader reader = XmlReader::fromBytes(std::string(document));
        XmlTreeBuilder builder(limits);
        while (reader.read()) feed(reader, builder);
        return builder.finish();
    } catch (const XmlEncodingError& e) {
        throw XmlTreeError(XmlTreeFault::InvalidUtf8, e.what());
    } catch (const XmlError& e) {
        if (hasSecondRoot(document, limits)) throw XmlTreeError(XmlTreeFault::MultipleRoots, "A second root element.");
        throw XmlTreeError(XmlTreeFault::Unreadable, e.what());
    }
}

}  // namespace pole
