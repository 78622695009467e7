#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The one XML reading layer of the program: a pull reader over a whole document
// held in memory. Network access and DTD loading are off, and a document with a
// DOCTYPE is refused, and so is any entity reference other than the five
// predefined ones; character references (&#9;) are decoded. Names are local names (prefix removed); all
// text is strict UTF-8. Documents are UTF-8, or UTF-16 behind a byte-order
// mark, which is converted to UTF-8 before anything else reads it.
//
// Failures throw XmlError with a technical description; each document reader
// catches it and reports its own sentence to the user.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document's bytes are not valid in its encoding: not strict UTF-8 (stray
// bytes, overlong forms, encoded surrogates, truncated sequences), or not
// UTF-16 (an unpaired surrogate, an odd number of bytes).
class XmlEncodingError : public XmlError {
public:
    using XmlError::XmlError;
};

enum class XmlNodeType {
    Element,
    EndElement,
    Text,
    CData,
    Whitespace,  // whitespace-only text, significant or not
    Comment,
    ProcessingInstruction,
};

struct XmlAttribute {
    std::string localName;
    std::string value;
};

class XmlReader {
public:
    // Reads the file whole (at most maxBytes; more is an XmlError) and parses it.
    static XmlReader fromFile(const std::filesystem::path& path, std::size_t maxBytes);
    static XmlReader fromBytes(std::string bytes);

    XmlReader(XmlReader&&) noexcept;
    XmlReader& operator=(XmlReader&&) noexcept;
    ~XmlReader();

    // Moves to the next node; false at the end of the document. The XML
    // declaration is not reported as a node.
    bool read();

    XmlNodeType nodeType() const noexcept;
    // Element and end-element: the local name; processing instruction: its target.
    const std::string& localName() const noexcept;
    // Text, CDATA, whitespace, comment and processing instruction: the content.
    const std::string& value() const noexcept;
    // The root element has depth 0, its text and children depth 1, and so on.
    int depth() const noexcept;
    // True for an element written as <name/>; no EndElement follows it.
    bool isEmptyElement() const noexcept;
    // Attributes of the current element in document order (namespace
    // declarations excluded).
    const std::vector<XmlAttribute>& attributes() const noexcept;
    // Namespace declarations of the current element in document order, for
    // documents that allow no attribute beyond their own: the local name is
    // "xmlns" for a default declaration and the prefix for "xmlns:prefix".
    const std::vector<XmlAttribute>& namespaceDeclarations() const noexcept;
    // The value of the attribute with this local name, or null.
    const std::string* attribute(std::string_view localName) const noexcept;

private:
    struct State;
    explicit XmlReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pole
