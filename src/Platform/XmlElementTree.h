#pragma once

#include "Platform/XmlReader.h"

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// A whole XML document read into a tree of elements, within limits that keep
// a hostile document from costing more than a small, known amount of memory
// and stack. Built on XmlReader, so the same rules hold (no DOCTYPE, local
// names, strict UTF-8).

struct XmlElement {
    std::string name;                               // local name
    std::string text;                               // character data directly inside, concatenated
    std::map<std::string, std::string> attributes;  // local name to value
    std::vector<XmlElement> children;

    bool operator==(const XmlElement&) const = default;
};

struct XmlTreeLimits {
    std::size_t maxBytes = 0;     // the document's size
    std::size_t maxElements = 0;  // elements in the whole document
    std::size_t maxDepth = 0;     // levels of nesting, the root counting as one
};

enum class XmlTreeFault {
    EmptyOrTooLarge,
    Unreadable,  // not well-formed, or refused by the XML reader
    TooComplex,  // element count or depth limit
    DuplicateAttribute,
    MultipleRoots,
    Malformed,   // an end tag with no element open
    Incomplete,  // no root, or elements left open at the end
    InvalidUtf8,
};

// Callers turn the fault into their own sentence; what() is a technical description.
class XmlTreeError : public std::runtime_error {
public:
    XmlTreeError(XmlTreeFault fault, const std::string& detail) : std::runtime_error(detail), fault_(fault) {}
    XmlTreeFault fault() const noexcept { return fault_; }

private:
    XmlTreeFault fault_;
};

// Builds the tree from a stream of reader events and enforces the limits.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(const XmlTreeLimits& limits);

    void openElement(const std::string& name, const std::vector<XmlAttribute>& attributes, bool isEmpty);
    void addText(std::string_view text);
    void closeElement();
    // The root; throws Incomplete when there is none or elements are still open.
    XmlElement finish();

private:
    XmlTreeLimits limits_;
    std::size_t elements_ = 0;
    bool hasRoot_ = false;
    XmlElement root_;
    std::vector<XmlElement*> open_;
};

// Parses a document of 1 to limits.maxBytes bytes; throws XmlTreeError.
XmlElement parseXmlElementTree(std::string_view document, const XmlTreeLimits& limits);

}  // namespace pole
